// Test support for the disk manager, block interface and table header tests: the error code
// or custom text an action raises, and the bytes of a file as they are on disk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/disk_mgr.h"
#include "engine/storage/engine_errors.h"
#include "engine/storage/storage_test_util.h"

// The engine error code action raises; 0 when it raises none.
inline int32_t ErrorCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EQvoDatabaseError& error) {
    return error.ErrorCode();
  }
  return 0;
}

// The custom text of the engine error action raises; empty when it raises none.
inline std::string ErrorTextOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EQvoDatabaseError& error) {
    return error.CustomMessage();
  }
  return "";
}

inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A database file's bytes with its commit mark zeroed: a commit undone or played back puts
// every byte back but the mark, which only tells that a commit touched the file.
inline std::vector<uint8_t> FileBytesButCommitMark(const std::string& path) {
  std::vector<uint8_t> bytes = FileBytes(path);
  if (bytes.size() >= kCommitMarkOffset + 8)
    std::fill(bytes.begin() + kCommitMarkOffset, bytes.begin() + kCommitMarkOffset + 8, 0);
  return bytes;
}


// In a child: reports that it is ready and waits for the start; false when the parent left.
inline bool ReadyAndWaitForStart(TChildChannel& channel) {
  channel.Send('r');
  return channel.Receive() == 'g';
}

// Forks one child per tag running body(tag, channel), starts them all at once when all are
// ready and returns their exit codes in tag order (-2 for a child that never got ready).
inline std::vector<int> RunTogether(const std::function<int(int, TChildChannel&)>& body,
                                    const std::vector<int>& tags) {
  std::vector<std::unique_ptr<TChildProcess>> children;
  for (int tag : tags)
    children.push_back(std::make_unique<TChildProcess>(
        [&body, tag](TChildChannel& channel) { return body(tag, channel); }));
  std::vector<bool> ready;
  for (auto& child : children) ready.push_back(child->Receive() == 'r');
  for (auto& child : children) child->Send('g');
  std::vector<int> codes;
  for (size_t i = 0; i < children.size(); ++i) {
    const int code = children[i]->Wait();
    codes.push_back(ready[i] ? code : -2);
  }
  return codes;
}
