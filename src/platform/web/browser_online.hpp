#pragma once
// Reachability in the browser: "auto" follows navigator.onLine, and the page's online and
// offline events are logged as they come. The browser never probes the network for this either.
namespace bm::web {

class BrowserOnline {
 public:
  static void Install();
  static bool Online();
};

}  // namespace bm::web
