#include "tests/support/stand_in_bus.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "tests/support/import_patch.h"
#include "tests/support/scratch.h"

namespace orvelline {
namespace {

#if defined(__x86_64__)
constexpr bool kHasDriver = true;
#else
constexpr bool kHasDriver = false;
#endif

constexpr const wchar_t* kServiceName = L"ovbus";

using ServiceHolder = Holder<SC_HANDLE, CloseServiceHandle>;

void PutText(wchar_t (&field)[bus::kTextChars], const std::wstring& text) {
  std::fill(std::begin(field), std::end(field), L'\0');
  std::copy_n(text.begin(), std::min<size_t>(text.size(), bus::kTextChars), field);
}

HandleHolder OpenDevice() {
  return HandleHolder(CreateFileW(StandInBus::kDevicePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
}

// The test's own codes go straight to the driver, past any patch.
[[maybe_unused]] void Exchange(DWORD code, bus::Table* in, bus::Table* out) {
  const HandleHolder device = OpenDevice();
  Require(static_cast<bool>(device), "opening the bus");
  DWORD returned = 0;
  Require(DeviceIoControl(device.Get(), code, in, in ? sizeof *in : 0, out, out ? sizeof *out : 0,
                          &returned, nullptr),
          "talking to the bus");
}

ServiceHolder OpenService(DWORD access) {
  const ServiceHolder manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  Require(static_cast<bool>(manager), "opening the service manager");
  ServiceHolder service(OpenServiceW(manager.Get(), kServiceName, access));
  if (!service) {
    service.Reset(CreateServiceW(manager.Get(), kServiceName, kServiceName, access,
                                 SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                 BuiltFile(L"ovbus.sys").c_str(), nullptr, nullptr, nullptr,
                                 nullptr, nullptr));
  }
  Require(static_cast<bool>(service), "installing the bus driver");
  return service;
}

[[maybe_unused]] void StartDriver() {
  const ServiceHolder service = OpenService(SERVICE_ALL_ACCESS);
  Require(
      StartServiceW(service.Get(), 0, nullptr) || GetLastError() == ERROR_SERVICE_ALREADY_RUNNING,
      "starting the bus driver");
  for (int tries = 0; tries < 100 && !OpenDevice(); ++tries) Sleep(50);
  Require(static_cast<bool>(OpenDevice()), "waiting for the bus device");
}

[[maybe_unused]] void StopDriver() {
  const ServiceHolder service = OpenService(SERVICE_ALL_ACCESS);
  SERVICE_STATUS status{};
  ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
  for (int tries = 0; tries < 100 && OpenDevice(); ++tries) Sleep(50);
  Require(!OpenDevice(), "stopping the bus driver");
}

template <class Patch>
std::shared_ptr<void> Kept(Patch* patch) {
  return std::shared_ptr<Patch>(patch);
}

// Where no driver runs, the table lives in the test and the client's two imports answer from it.
[[maybe_unused]] std::vector<std::shared_ptr<void>> EmulateBus(HMODULE client, bus::Table& table) {
  const auto handles = std::make_shared<std::set<HANDLE>>();
  auto open = Kept(new auto(PATCH_IMPORT(
      client, CreateFileW,
      [handles](const wchar_t* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                DWORD disposition, DWORD flags, HANDLE model) {
        if (!path || lstrcmpiW(path, StandInBus::kDevicePath) != 0)
          return REAL(CreateFileW)(path, access, share, security, disposition, flags, model);
        // Any handle that CloseHandle accepts will do.
        const HANDLE device = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        handles->insert(device);
        return device;
      })));
  auto control = Kept(new auto(
      PATCH_IMPORT(client, DeviceIoControl,
                   [handles, &table](HANDLE device, DWORD code, void* in, DWORD inSize, void* out,
                                     DWORD outSize, DWORD* returned, OVERLAPPED* overlapped) {
                     if (!handles->contains(device))
                       return REAL(DeviceIoControl)(device, code, in, inSize, out, outSize,
                                                    returned, overlapped);
                     if (!in || !out || inSize != outSize || inSize > bus::kRequestRecordSize)
                       return FailWith(ERROR_INVALID_FUNCTION, FALSE);
                     bus::u8 record[bus::kRequestRecordSize];
                     bus::CopyBytes(record, in, inSize);
                     bus::Answer(table, code, record, inSize);
                     bus::CopyBytes(out, record, inSize);
                     if (returned) *returned = inSize;
                     return TRUE;
                   })));
  return {open, control};
}

}  // namespace

StandInBus::StandInBus(HMODULE client) : running(true) {
  if constexpr (kHasDriver) {
    StartDriver();
    Send();
  } else {
    patches = EmulateBus(client, table);
  }
}

StandInBus::~StandInBus() {
  if (!running) return;
  table = {};
  // A destructor must not throw; a table left behind is replaced by the next test's.
  if (kHasDriver) {
    const HandleHolder device = OpenDevice();
    DWORD returned = 0;
    if (device)
      DeviceIoControl(device.Get(), bus::kSetTableCode, &table, sizeof table, nullptr, 0, &returned,
                      nullptr);
  }
}

void StandInBus::Send() {
  table.requests = 0;
  std::fill(std::begin(table.lastRequest), std::end(table.lastRequest), 0);
  if (kHasDriver && running) Exchange(bus::kSetTableCode, &table, nullptr);
}

void StandInBus::SetMounts(const std::vector<BusMount>& mounts) {
  if (mounts.size() > bus::kMaxMounts) throw std::logic_error("too many mounts for the bus");
  table.mountCount = static_cast<bus::u32>(mounts.size());
  for (size_t i = 0; i < mounts.size(); ++i) {
    PutText(table.mounts[i].mountPoint, mounts[i].mountPoint);
    PutText(table.mounts[i].containerPath, mounts[i].ntPrefix + mounts[i].containerPath);
    table.mounts[i].readOnly = mounts[i].readOnly;
  }
  Send();
}

void StandInBus::SetReply(bus::Reply reply) {
  table.reply = reply;
  Send();
}

void StandInBus::SetValues(unsigned value, unsigned function0Result) {
  table.value = value;
  table.function0Result = function0Result;
  Send();
}

unsigned StandInBus::Requests() const {
  bus::Table current = table;
  if (kHasDriver) Exchange(bus::kGetTableCode, nullptr, &current);
  return current.requests;
}

std::string StandInBus::LastRequest() const {
  bus::Table current = table;
  if (kHasDriver) Exchange(bus::kGetTableCode, nullptr, &current);
  return {reinterpret_cast<const char*>(current.lastRequest), bus::kRequestRecordSize};
}

void StandInBus::Stop() {
  if (kHasDriver) {
    table = {};
    Send();
    StopDriver();
  } else {
    patches.clear();
  }
  running = false;
}

}  // namespace orvelline
