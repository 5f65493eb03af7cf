// The stand-in bus driver: a kernel driver that serves the product's device and answers from a
// table of mounts that the test sends it.
// The kit defines two interlocked functions that the compiler's intrinsics define already, and
// draws in a header that warns of its own deprecation.
#define __INTRINSIC_DEFINED_InterlockedBitTestAndSet    // NOLINT(bugprone-reserved-identifier)
#define __INTRINSIC_DEFINED_InterlockedBitTestAndReset  // NOLINT(bugprone-reserved-identifier)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-W#warnings"
#include <ddk/wdm.h>
#pragma clang diagnostic pop

#include "tests/support/stand_ins/bus/bus_answers.h"

namespace orvelline::bus {
namespace {

// The driver's whole state. Requests are answered one at a time under the lock.
Table g_table;
KSPIN_LOCK g_lock;
PDEVICE_OBJECT g_device;

// Set in DriverEntry: nothing runs the initialisers of globals in a driver.
UNICODE_STRING g_deviceName;
UNICODE_STRING g_linkName;

// The buffer that the answer goes back in: with the direct methods, the caller's output buffer.
void* OutputOf(PIRP irp, ULONG code) {
  if ((code & 3) == kMethodBuffered || !irp->MdlAddress) return irp->AssociatedIrp.SystemBuffer;
  if (void* mapped = MmGetSystemAddressForMdlSafe(irp->MdlAddress, NormalPagePriority))
    return mapped;
  return MmGetMdlVirtualAddress(irp->MdlAddress);
}

NTSTATUS Control(PIRP irp) {
  const PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  const ULONG code = stack->Parameters.DeviceIoControl.IoControlCode;
  const ULONG inSize = stack->Parameters.DeviceIoControl.InputBufferLength;
  const ULONG outSize = stack->Parameters.DeviceIoControl.OutputBufferLength;
  const void* input = irp->AssociatedIrp.SystemBuffer;
  void* output = OutputOf(irp, code);

  KIRQL irql;
  KeAcquireSpinLock(&g_lock, &irql);
  NTSTATUS status = STATUS_SUCCESS;
  irp->IoStatus.Information = 0;
  if (code == kSetTableCode && input && inSize == sizeof(Table)) {
    CopyBytes(&g_table, input, sizeof(Table));
  } else if (code == kGetTableCode && output && outSize == sizeof(Table)) {
    CopyBytes(output, &g_table, sizeof(Table));
    irp->IoStatus.Information = sizeof(Table);
  } else if (input && output && inSize == outSize && inSize <= kRequestRecordSize) {
    static u8 record[kRequestRecordSize];
    CopyBytes(record, input, inSize);
    Answer(g_table, code, record, inSize);
    CopyBytes(output, record, inSize);
    irp->IoStatus.Information = inSize;
  } else {
    status = STATUS_INVALID_DEVICE_REQUEST;
  }
  KeReleaseSpinLock(&g_lock, irql);
  return status;
}

NTSTATUS Dispatch(PDEVICE_OBJECT, PIRP irp) {
  const PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  const NTSTATUS status =
      stack->MajorFunction == IRP_MJ_DEVICE_CONTROL ? Control(irp) : STATUS_SUCCESS;
  if (stack->MajorFunction != IRP_MJ_DEVICE_CONTROL) irp->IoStatus.Information = 0;
  irp->IoStatus.Status = status;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

void Unload(PDRIVER_OBJECT) {
  IoDeleteSymbolicLink(&g_linkName);
  IoDeleteDevice(g_device);
}

}  // namespace
}  // namespace orvelline::bus

extern "C" NTSTATUS DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
  using namespace orvelline::bus;
  KeInitializeSpinLock(&g_lock);
  RtlInitUnicodeString(&g_deviceName, L"\\Device\\OVBUS");
  RtlInitUnicodeString(&g_linkName, L"\\DosDevices\\OVBUS");
  NTSTATUS status = IoCreateDevice(driver, 0, &g_deviceName, FILE_DEVICE_DISK, 0, FALSE, &g_device);
  if (!NT_SUCCESS(status)) return status;
  status = IoCreateSymbolicLink(&g_linkName, &g_deviceName);
  if (!NT_SUCCESS(status)) {
    IoDeleteDevice(g_device);
    return status;
  }
  driver->MajorFunction[IRP_MJ_CREATE] = Dispatch;
  driver->MajorFunction[IRP_MJ_CLOSE] = Dispatch;
  driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = Dispatch;
  driver->DriverUnload = Unload;
  return STATUS_SUCCESS;
}
