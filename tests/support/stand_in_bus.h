// The product's bus device, served from a table of mounts that the test sets. On x64 this is the
// stand-in kernel driver, installed and started as a service of the test's prefix; where no
// driver can be loaded, the client module's CreateFileW and DeviceIoControl are patched to give
// the same answers.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/stand_ins/bus/bus_answers.h"

namespace orvelline {

struct BusMount {
  std::wstring mountPoint;
  // A DOS path, which the device answers in NT form. Texts of 260 characters or more fill their
  // field without a terminator.
  std::wstring containerPath;
  bool readOnly = false;
  // What the device puts before the container's DOS path: a driver that lies leaves it out.
  std::wstring ntPrefix = L"\\??\\";
};

class StandInBus {
 public:
  // Starts the device with an empty table. `client` is the module whose imports are patched
  // where the driver cannot be loaded.
  explicit StandInBus(HMODULE client);
  StandInBus(const StandInBus&) = delete;
  StandInBus& operator=(const StandInBus&) = delete;
  // Leaves the device with an empty table.
  ~StandInBus();

  void SetMounts(const std::vector<BusMount>& mounts);
  void SetReply(bus::Reply reply);
  void SetValues(unsigned value, unsigned function0Result);

  // How many of the product's records reached the device since the table was last set, and the
  // last request record.
  unsigned Requests() const;
  std::string LastRequest() const;

  // Takes the device away, as on a machine without the product's driver.
  void Stop();

  static constexpr const wchar_t* kDevicePath = L"\\\\.\\OVBUS";

 private:
  void Send();

  bus::Table table{};
  std::vector<std::shared_ptr<void>> patches;
  bool running = false;
};

}  // namespace orvelline
