// The asset system's remote fetch step over HttpClient: version and manifest requests to the resource
// server, and the client that resource downloaders share. Install it with
// AssetSystem::SetRemoteFetcher(std::make_shared<HttpRemoteFetcher>()); the asset system's per-frame update
// then polls the client.
#pragma once

#include <memory>

#include "platform/assets/services.h"
#include "platform/net/http_client.h"

namespace kavo::platform::assets {

class HttpRemoteFetcher : public IRemoteFetcher {
  public:
    // A fetcher with its own client.
    HttpRemoteFetcher();
    explicit HttpRemoteFetcher(std::shared_ptr<net::HttpClient> client);

    // GET the main address; when that fails for any reason, GET the fallback address (when there is
    // one). Each try has the request's time-out; the body is limited to maxBytes. The operation fails
    // with "<url>: <error>" of the last try.
    std::shared_ptr<FetchOperation> Fetch(const FetchRequest& request) override;
    // One non-blocking pass of the client.
    void Poll() override;
    std::shared_ptr<net::HttpClient> DownloadClient() override { return m_client; }

    const std::shared_ptr<net::HttpClient>& Client() const { return m_client; }

  private:
    std::shared_ptr<net::HttpClient> m_client;
};

}  // namespace kavo::platform::assets
