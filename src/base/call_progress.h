#pragma once
// One server call under way, shared between the thread that runs its transfer
// and the operator who watches it: bytes moved so far, whether the request has
// gone out whole, and the operator's wish to cancel.
#include <atomic>

namespace quill {

class CallProgress {
 public:
  long long sent() const { return sent_.load(std::memory_order_relaxed); }
  long long received() const { return received_.load(std::memory_order_relaxed); }
  // The last request of the call has been handed to the network in full, so
  // the server may act on it even if no answer arrives.
  bool requestSent() const { return requestSent_.load(); }
  bool cancelRequested() const { return cancel_.load(); }

  // From the operator's side: ask the transfer to stop.
  void cancel() { cancel_.store(true); }

  // From the transfer's side.
  void setBytes(long long sent, long long received) {
    sent_.store(sent, std::memory_order_relaxed);
    received_.store(received, std::memory_order_relaxed);
  }
  void setRequestSent(bool sent) { requestSent_.store(sent); }

 private:
  std::atomic<long long> sent_{0}, received_{0};
  std::atomic<bool> requestSent_{false}, cancel_{false};
};

}  // namespace quill
