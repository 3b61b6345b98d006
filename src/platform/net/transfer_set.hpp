#pragma once
// Internal to the HTTP client: the curl multi handle and the transfers in flight on it.
// Shared by the client and its requests, so whichever goes last cleans up. Transfers sent
// while libcurl is still loading wait in line and go out on the first step after it is ready.
#include <curl/curl.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/curl_library.hpp"

namespace bm::net::detail {

class Transfer;

class TransferSet {
 public:
  explicit TransferSet(std::shared_ptr<CurlLibrary> library);
  ~TransferSet();
  TransferSet(const TransferSet&) = delete;
  TransferSet& operator=(const TransferSet&) = delete;

  // Puts the transfer in flight, or in line while the library loads; a failure to do so ends
  // it as failed.
  void Start(Transfer& transfer);
  // Takes the transfer out, finished or not. Safe for one that is not in flight.
  void Stop(Transfer& transfer);
  // One non-blocking step; hands every finished transfer its result.
  void Perform();
  // Fails every transfer in flight with the reason; later starts fail at once.
  void Close(const std::string& reason);

  // In flight, counting those in line.
  size_t Active() const { return active_.size() + waiting_.size(); }

 private:
  // The loaded library, or null while it loads; fails what waits when it cannot be loaded.
  const CurlApi* Library();
  // Sends what waits in line once the library is ready.
  void LaunchWaiting();
  void Launch(Transfer& transfer);
  void FailAll(const std::string& reason);

  std::shared_ptr<CurlLibrary> library_;
  const CurlApi* api_ = nullptr;
  CURLM* multi_ = nullptr;
  std::unordered_map<CURL*, Transfer*> active_;
  std::vector<Transfer*> waiting_;
  std::string closedReason_;
};

}  // namespace bm::net::detail
