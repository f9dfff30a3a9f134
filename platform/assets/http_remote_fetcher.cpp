/*
 * Each fetch is one operation that sends a request to the main address and, if that fails, one
 * more to the fallback. The client's completion callback only stores the response, and the
 * operation's next update decides what to do with it. Progress therefore needs both the client's
 * poll and the operation loop.
 */
#include "platform/assets/http_remote_fetcher.h"

#include <optional>

namespace kavo::platform::assets {

namespace {

class HttpFetchOperation final : public FetchOperation {
  public:
    HttpFetchOperation(std::shared_ptr<net::HttpClient> client, FetchRequest request)
        : m_client(std::move(client)), m_request(std::move(request)) {}
    ~HttpFetchOperation() override { CancelRequest(); }

  protected:
    void OnStart() override { Send(m_request.mainUrl); }

    // Responses arrive from the client's poll; they are acted on here, inside the operation loop.
    void OnUpdate() override {
        if (!m_response) return;
        net::HttpResponse response = std::move(*m_response);
        // Moving from an optional leaves it engaged; without the reset the next update would take
        // this response for the fallback's.
        m_response.reset();
        if (response.Ok()) {
            SetData(Bytes(response.body.begin(), response.body.end()));
            return Succeed();
        }
        // Built before Send() replaces m_url, so it names the address that failed. It is dropped
        // when the fallback is tried.
        std::string error = m_url + ": " + response.error;
        if (!m_triedFallback && !m_request.fallbackUrl.empty()) {
            m_triedFallback = true;
            return Send(m_request.fallbackUrl);
        }
        Fail(std::move(error));
    }

    void OnAbort() override { CancelRequest(); }

  private:
    void Send(const std::string& url) {
        m_url = url;
        net::HttpRequest request;
        request.url = url;
        request.timeout_seconds = m_request.timeoutSeconds > 0 ? m_request.timeoutSeconds : 0;
        request.max_bytes = static_cast<std::int64_t>(m_request.maxBytes);
        // The operation owns the client and the client's request holds this callback, so a strong
        // reference would form a cycle and keep a dropped operation alive.
        std::weak_ptr<HttpFetchOperation> weak = SharedAs<HttpFetchOperation>();
        request.on_complete = [weak](net::HttpResponse& response) {
            if (auto self = weak.lock()) {
                // The request is over, so a later CancelRequest() has nothing to cancel.
                self->m_requestId = 0;
                self->m_response = std::move(response);
            }
        };
        m_requestId = m_client->Send(std::move(request));
    }

    void CancelRequest() {
        // The id is zeroed before the call, so an abort followed by the destructor cancels once.
        if (m_requestId != 0) m_client->Cancel(std::exchange(m_requestId, 0));
    }

    std::shared_ptr<net::HttpClient> m_client;
    FetchRequest m_request;
    std::string m_url;
    bool m_triedFallback = false;
    net::RequestId m_requestId = 0;
    std::optional<net::HttpResponse> m_response;
};

}  // namespace

HttpRemoteFetcher::HttpRemoteFetcher() : HttpRemoteFetcher(std::make_shared<net::HttpClient>()) {}

HttpRemoteFetcher::HttpRemoteFetcher(std::shared_ptr<net::HttpClient> client) : m_client(std::move(client)) {}

std::shared_ptr<FetchOperation> HttpRemoteFetcher::Fetch(const FetchRequest& request) {
    // The operation is returned unstarted; nothing is sent until OnStart runs.
    return std::make_shared<HttpFetchOperation>(m_client, request);
}

void HttpRemoteFetcher::Poll() {
    m_client->Poll();
}

}  // namespace kavo::platform::assets
