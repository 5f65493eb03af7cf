#include "services/process/output_capture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/memory/owned.h"
#include "core/memory/wipe.h"
#include "services/files/long_path.h"
#include "services/process/command_line.h"

namespace orvelline {
namespace {

// Large pipes keep the program writing while this side waits between two reads.
constexpr DWORD kPipeBufferSize = 1 << 20;
constexpr DWORD kReadBlock = 64 * 1024;
constexpr DWORD kWriteBlock = 64 * 1024;
// How long one wait for the program's end lasts while its pipe is empty.
constexpr DWORD kPollMs = 1;

// What the program writes, in blocks that are wiped when they go, so that collecting stays
// linear however much comes.
class Collected {
 public:
  Collected() = default;
  Collected(const Collected&) = delete;
  Collected& operator=(const Collected&) = delete;
  ~Collected() {
    for (auto& block : blocks) WipeMemory(block.get(), kBlockSize);
  }

  // Room for at least one more byte.
  uint8_t* Room(DWORD* room) {
    if (blocks.empty() || used == kBlockSize) {
      blocks.push_back(std::make_unique<uint8_t[]>(kBlockSize));
      used = 0;
    }
    *room = kBlockSize - used;
    return blocks.back().get() + used;
  }
  void Commit(DWORD count) {
    used += count;
    total += count;
  }

  // Replaces the array's content. False, with the array as it was, when it cannot hold it all.
  bool MoveTo(ByteArray& output) const {
    if (total > INT_MAX) return false;
    ByteArray whole;
    if (total > 0) {
      uint8_t* target = whole.Append(nullptr, static_cast<int>(total));
      if (!target) return false;
      for (size_t i = 0; i < blocks.size(); ++i) {
        const size_t count = i + 1 < blocks.size() ? kBlockSize : used;
        std::memcpy(target, blocks[i].get(), count);
        target += count;
      }
    }
    output.Swap(whole);
    return true;
  }

 private:
  static constexpr DWORD kBlockSize = 1 << 20;
  std::vector<std::unique_ptr<uint8_t[]>> blocks;
  DWORD used = 0;
  uint64_t total = 0;
};

// Reads what the pipe holds now. False once the pipe is closed at the other end.
bool ReadAvailable(HANDLE pipe, Collected& collected) {
  for (;;) {
    DWORD room = 0;
    uint8_t* target = collected.Room(&room);
    DWORD read = 0;
    if (!ReadFile(pipe, target, std::min(room, kReadBlock), &read, nullptr)) {
      return GetLastError() == ERROR_NO_DATA;
    }
    if (read == 0) return true;
    collected.Commit(read);
  }
}

// Feeds the program's input on a thread of its own and closes the pipe behind it, which the
// program sees as the end of its input.
struct InputFeed {
  HANDLE pipe;
  const uint8_t* bytes;
  DWORD size;

  static DWORD WINAPI Run(void* parameter) {
    auto* feed = static_cast<InputFeed*>(parameter);
    DWORD done = 0;
    while (done < feed->size) {
      DWORD written = 0;
      if (!WriteFile(feed->pipe, feed->bytes + done, std::min(feed->size - done, kWriteBlock),
                     &written, nullptr)) {
        break;  // The program stopped reading, or is gone.
      }
      done += written;
    }
    CloseHandle(std::exchange(feed->pipe, nullptr));
    return 0;
  }
};

// A WM_QUIT taken off the queue, to be posted again once the wait is over.
struct QuitSeen {
  bool seen = false;
  int exitCode = 0;
};

// Takes the thread's messages off its queue without dispatching them, but for requests to paint.
void DrainMessages(QuitSeen& quit) {
  MSG message;
  while (TakeMessageLeavingPaint(message)) {
    if (message.message == WM_QUIT) quit = {true, static_cast<int>(message.wParam)};
  }
}

void WaitAWhile(HANDLE process, bool drainMessages, QuitSeen& quit) {
  if (!drainMessages) {
    WaitForSingleObject(process, kPollMs);
    return;
  }
  MsgWaitForMultipleObjects(1, &process, FALSE, kPollMs, kQueueEventsButPaint);
  DrainMessages(quit);
}

bool IsSignalled(HANDLE handle) {
  return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
}

// Hands `feed` to a thread of its own through a new pipe, whose read end goes to
// `programInput`. kCaptured when the thread runs; otherwise why not, with `result` set and the
// write end closed.
int StartInputFeed(InputFeed& feed, HandleHolder& programInput, HandleHolder& feeder,
                   DWORD& result) {
  // Neither end is inheritable: RunProcess hands the read end to the program alone, and a program
  // that held the write end would never see the end of its input.
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, nullptr, kPipeBufferSize)) {
    result = GetLastError();
    return kCaptureNoInputPipe;
  }
  programInput = HandleHolder(read);
  feed.pipe = write;
  feeder = HandleHolder(CreateThread(nullptr, 0, InputFeed::Run, &feed, 0, nullptr));
  if (!feeder) {
    result = GetLastError();
    CloseHandle(std::exchange(feed.pipe, nullptr));
    return kCaptureInputNotFed;
  }
  return kCaptured;
}

// Reads what the program writes until it has ended and all it wrote is read. A WM_QUIT that a
// wait took off the queue goes into `quit`.
void CollectUntilEnd(HANDLE process, HANDLE pipe, bool drainMessages, Collected& collected,
                     QuitSeen& quit) {
  for (;;) {
    const bool ended = IsSignalled(process);
    // Read after looking: what the program wrote before its end is in the pipe by now.
    const bool open = ReadAvailable(pipe, collected);
    if (ended || !open) break;
    WaitAWhile(process, drainMessages, quit);
  }
  WaitForSingleObject(process, INFINITE);
  ReadAvailable(pipe, collected);
}

// The path cached for the process, built once and destroyed at unload; read and written only
// under the lock.
cWCS& PowerShellPath() {
  static cWCS path;
  return path;
}
std::mutex g_powerShellLock;

bool SearchPowerShell(cWCS& path) {
  cWCS system;
  if (!GetWindowsFolderPath(system, WindowsFolder::kSystem)) {
    path.Assign(L"");
    return false;
  }
  path.PathJoin(system.Text(), L"WindowsPowerShell\\v1.0\\powershell.exe");
  if (PathExists(path.Text())) return true;
  // Only the system folder is searched: a program of that name in the current folder or on the
  // path would run with the caller's rights.
  wchar_t found[MAX_PATH];
  const DWORD foundLength =
      SearchPathW(system.Text(), L"powershell.exe", nullptr, MAX_PATH, found, nullptr);
  if (foundLength == 0 || foundLength >= MAX_PATH || !PathExists(found)) {
    path.Assign(L"");
    return false;
  }
  path.Assign(found);
  return true;
}

}  // namespace

bool CreateNoWaitPipe(HANDLE* readEnd, HANDLE* writeEnd, DWORD* error, DWORD bufferSize) {
  // Not inheritable from the start: a program that another thread starts meanwhile with all its
  // handles would hold the write end, and the reader would never see the end of the output.
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, nullptr, bufferSize)) {
    if (error) *error = GetLastError();
    return false;
  }
  HandleHolder readHolder(read);
  HandleHolder writeHolder(write);
  DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
  if (!SetNamedPipeHandleState(read, &mode, nullptr, nullptr)) {
    if (error) *error = GetLastError();
    return false;
  }
  *readEnd = readHolder.Detach();
  *writeEnd = writeHolder.Detach();
  return true;
}

int RunProcessCaptureOutput(ByteArray& output, const wchar_t* commandLine,
                            const RunOptions& options, const void* input, DWORD inputSize) {
  DWORD unwanted = 0;
  DWORD& result = options.result ? *options.result : unwanted;
  if (options.wait == Wait::kNone || options.elevate) {
    result = ERROR_BAD_COMMAND;
    return kCaptureNeedsWait;
  }

  HANDLE outputRead = nullptr;
  HANDLE outputWrite = nullptr;
  if (!CreateNoWaitPipe(&outputRead, &outputWrite, &result, kPipeBufferSize)) {
    return kCaptureNoOutputPipe;
  }
  const HandleHolder fromProgram(outputRead);
  HandleHolder programOutput(outputWrite);

  HandleHolder programInput;
  HandleHolder feeder;
  InputFeed feed{nullptr, static_cast<const uint8_t*>(input), inputSize};
  // Whatever happens below, the feeder has ended before `feed` goes.
  struct FeederJoin {
    ~FeederJoin() {
      if (!feeder) return;
      // A cancel that comes between two writes finds nothing to cancel, and the next write may
      // wait for ever; so it is repeated until the feeder has ended.
      while (!IsSignalled(feeder.Get())) {
        CancelSynchronousIo(feeder.Get());
        WaitForSingleObject(feeder.Get(), kPollMs);
      }
    }
    HandleHolder& feeder;
  } const join{feeder};
  if (input && inputSize > 0) {
    const int fed = StartInputFeed(feed, programInput, feeder, result);
    if (fed != kCaptured) return fed;
  }

  RunOptions started = options;
  started.wait = Wait::kNone;
  started.elevate = false;
  started.output = programOutput.Get();
  started.input = programInput.Get();
  const HandleHolder process(RunProcess(commandLine, started));
  // The program holds its own ends now; with these gone, a closed pipe means that it is done.
  programOutput.Close();
  programInput.Close();
  if (!process) {
    return process.Get() == kRunFailed ? kCaptureStartFailed : kCaptureNotStarted;
  }

  Collected collected;
  QuitSeen quit;
  CollectUntilEnd(process.Get(), fromProgram.Get(), options.wait == Wait::kDrainingMessages,
                  collected, quit);
  GetExitCodeProcess(process.Get(), &result);
  if (quit.seen) PostQuitMessage(quit.exitCode);
  return collected.MoveTo(output) ? kCaptured : kCaptureOutputLost;
}

bool FindPowerShell(cWCS* path, bool searchAgain) {
  const std::lock_guard<std::mutex> guard(g_powerShellLock);
  cWCS& cached = PowerShellPath();
  const bool found = (!searchAgain && cached.Length() > 0 && PathExists(cached.Text())) ||
                     SearchPowerShell(cached);
  if (found && path) path->Assign(cached.Text());
  return found;
}

DWORD RunPowerShellCommand(ByteArray& output, const wchar_t* command, DWORD* result) {
  cWCS powerShell;
  if (!FindPowerShell(&powerShell)) return ERROR_FILE_NOT_FOUND;
  if (!command || !command[0]) return 0;

  cWCS commandLine;
  AppendArgument(commandLine, powerShell.Text(), Quotes::kAlways);
  AppendArgument(commandLine, L"-Command");
  AppendArgument(commandLine, command);
  DWORD unwanted = 0;
  DWORD& error = result ? *result : unwanted;
  RunOptions options;
  options.wait = Wait::kBlocking;
  options.hidden = true;
  options.result = &error;
  const int ran = RunProcessCaptureOutput(output, commandLine.Text(), options);
  return ran == kCaptured ? 0 : (error != 0 ? error : ERROR_GEN_FAILURE);
}

}  // namespace orvelline
