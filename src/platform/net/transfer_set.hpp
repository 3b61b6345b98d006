#pragma once
// Internal to the HTTP client: the curl multi handle and the transfers in flight on it.
// Shared by the client and its requests, so whichever goes last cleans up.
#include <curl/curl.h>

#include <string>
#include <unordered_map>

namespace bm::net::detail {

class Transfer;

class TransferSet {
 public:
  TransferSet();
  ~TransferSet();
  TransferSet(const TransferSet&) = delete;
  TransferSet& operator=(const TransferSet&) = delete;

  // Puts the transfer in flight; a failure to do so ends it as failed.
  void Start(Transfer& transfer);
  // Takes the transfer out, finished or not. Safe for one that is not in flight.
  void Stop(Transfer& transfer);
  // One non-blocking step; hands every finished transfer its result.
  void Perform();
  // Fails every transfer in flight with the reason; later starts fail at once.
  void Close(const std::string& reason);

  size_t Active() const { return active_.size(); }

 private:
  void FailAll(const std::string& reason);

  CURLM* multi_ = nullptr;
  std::unordered_map<CURL*, Transfer*> active_;
  std::string closedReason_;
};

}  // namespace bm::net::detail
