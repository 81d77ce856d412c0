#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "net/http/HttpClient.h"
#include "net/http/tests/HttpTestSupport.h"
#include "net/http/tests/ScriptedPeer.h"

namespace {

using P = TScriptedPeer;

int PortNobodyListensOn() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "http_client_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
        InstallTestConnections();
    }

    void SetUp() override {
        client = std::make_unique<THttpClient>();
        client->ResponseStream = &body;
        client->OnRequestDone = [this](THttpClient* c, THttpRequest kind, uint16_t error) {
            ++doneCount;
            doneKind = kind;
            doneError = error;
            EXPECT_EQ(c->State(), hsIdle) << "the end comes once the client is idle again";
        };
        client->OnStateChange = [this](THttpClient* c) { states += std::to_string(c->State()); };
    }

    // Starts a GET and waits for its end.
    void Get(const std::string& url) {
        client->URL = url;
        client->StartGet();
        EXPECT_EQ(doneCount, 0) << "never done from inside StartGet";
        ASSERT_TRUE(RunUntil([&] { return doneCount > 0; })) << "request never ended";
        // Nothing more comes after the end.
        RunUntil([] { return false; }, 30);
        EXPECT_EQ(doneCount, 1);
    }

    std::ostringstream body;
    std::unique_ptr<THttpClient> client;
    int doneCount = 0;
    THttpRequest doneKind = rqNone;
    uint16_t doneError = 999;
    std::string states;
};

const std::string okReply = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";

} // namespace

TEST_F(HttpClientTest, GetWithUserPortPathAndQuery) {
    P peer;
    peer.Add({P::Send(okReply + "first part,"), P::Pause(20), P::Send(" second part"), P::Close()});
    Get("http://joe:s3cret@127.0.0.1:" + std::to_string(peer.Port()) + "/dir/file.txt?v=2");
    EXPECT_EQ(doneError, 0);
    EXPECT_EQ(doneKind, rqGet);
    EXPECT_EQ(client->Status, 200);
    EXPECT_EQ(client->StatusText, "OK");
    EXPECT_EQ(client->DocType, "text/plain");
    EXPECT_EQ(body.str(), "first part, second part");
    EXPECT_EQ(client->BytesReceived, 23);
    EXPECT_EQ(client->DocFileName, "file.txt");
    EXPECT_EQ(states, "1342560");
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")), "GET /dir/file.txt?v=2 HTTP/1.0");
    EXPECT_NE(requests[0].find("\r\nHost: 127.0.0.1\r\n"), std::string::npos);
    EXPECT_NE(requests[0].find("\r\nAuthorization: Basic " + Base64Encode("joe:s3cret") + "\r\n"),
              std::string::npos);
    EXPECT_NE(requests[0].find("\r\nUser-Agent: Mozilla/3.0 (compatible)\r\n"), std::string::npos);
    EXPECT_EQ(requests[0].substr(requests[0].size() - 4), "\r\n\r\n");
}

TEST_F(HttpClientTest, RootUrlAndContentLengthEndTheDocument) {
    P peer;
    peer.Add({P::Send("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"), P::Hold()});
    Get("http://127.0.0.1:" + std::to_string(peer.Port()));
    EXPECT_EQ(doneError, 0);
    EXPECT_EQ(body.str(), "hello");
    EXPECT_EQ(client->DocLength, 5);
    EXPECT_EQ(client->DocFileName, "document.htm");
    EXPECT_EQ(peer.Requests()[0].substr(0, 16), "GET / HTTP/1.0\r\n");
}

TEST_F(HttpClientTest, ThroughAProxy) {
    P proxy;
    proxy.Add({P::Send(okReply + "via proxy"), P::Close()});
    client->Proxy = "127.0.0.1";
    client->ProxyPort = std::to_string(proxy.Port());
    client->ProxyUsername = "pu";
    client->ProxyPassword = "pp";
    Get("http://www.example.org:8080/hx/update/index.html");
    EXPECT_EQ(doneError, 0);
    EXPECT_EQ(body.str(), "via proxy");
    const std::string r = proxy.Requests().at(0);
    EXPECT_EQ(r.substr(0, r.find("\r\n")),
              "GET http://www.example.org:8080/hx/update/index.html HTTP/1.0");
    EXPECT_NE(r.find("\r\nHost: www.example.org\r\n"), std::string::npos);
    EXPECT_NE(r.find("\r\nProxy-Authorization: Basic " + Base64Encode("pu:pp")), std::string::npos);

    // A proxy text that names its port wins over ProxyPort.
    P other;
    other.Add({P::Send(okReply + "x"), P::Close()});
    client->Proxy = "127.0.0.1:" + std::to_string(other.Port());
    client->ProxyPort = "1";
    doneCount = 0;
    Get("http://www.example.org/");
    EXPECT_EQ(client->Status, 200);
    EXPECT_EQ(other.Requests().size(), 1u);
}

TEST_F(HttpClientTest, RedirectsRelativeAndToAnotherOrigin) {
    P first, second;
    first.Add({P::Send("HTTP/1.0 302 Found\r\nLocation: /moved/here.txt\r\n\r\n"), P::Hold()});
    first.Add({P::Send("HTTP/1.0 301 Moved\r\nLocation: " + second.Url("/final.txt") + "\r\n\r\n"),
               P::Close()});
    second.Add({P::Send(okReply + "the end"), P::Close()});
    int locationChanges = 0;
    client->OnLocationChange = [&](THttpClient*) { ++locationChanges; };
    client->Username = "joe";
    client->Password = "pw";
    Get(first.Url("/start.txt"));
    EXPECT_EQ(doneError, 0);
    EXPECT_EQ(client->Status, 200);
    EXPECT_EQ(body.str(), "the end");
    EXPECT_EQ(locationChanges, 2);
    EXPECT_EQ(client->CurrentUrl, second.Url("/final.txt"));
    const auto r1 = first.Requests();
    ASSERT_EQ(r1.size(), 2u);
    EXPECT_EQ(r1[1].substr(0, r1[1].find("\r\n")), "GET /moved/here.txt HTTP/1.0");
    EXPECT_NE(r1[1].find("Authorization: Basic"), std::string::npos) << "same origin";
    const auto r2 = second.Requests();
    ASSERT_EQ(r2.size(), 1u);
    EXPECT_EQ(r2[0].find("Authorization"), std::string::npos)
        << "credentials never follow a redirect to another host or port";
}

TEST_F(HttpClientTest, RedirectLoopEnds) {
    P peer;
    for (int i = 0; i < 10; ++i)
        peer.Add({P::Send("HTTP/1.0 302 Found\r\nLocation: /again\r\n\r\n"), P::Close()});
    Get(peer.Url("/again"));
    EXPECT_EQ(doneError, httpErrTooManyRedirects);
    EXPECT_EQ(client->Status, 404);
    EXPECT_EQ(client->StatusText, "Too many redirects");
    EXPECT_EQ(peer.Requests().size(), 6u);
}

TEST_F(HttpClientTest, ServerErrorKeepsItsStatus) {
    P peer;
    peer.Add({P::Send("HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n<p>gone</p>"),
              P::Hold()});
    Get(peer.Url("/missing"));
    EXPECT_EQ(doneError, 0);
    EXPECT_EQ(client->Status, 404);
    EXPECT_EQ(client->StatusText, "Not Found");
}

TEST_F(HttpClientTest, LocalFailures) {
    Get("http://no-such-host.invalid/x");
    EXPECT_EQ(client->Status, 404);
    EXPECT_EQ(client->StatusText, "can't resolve hostname to IP address");
    EXPECT_NE(doneError, 0);

    doneCount = 0;
    Get("http://127.0.0.1:" + std::to_string(PortNobodyListensOn()) + "/");
    EXPECT_EQ(client->Status, 404);
    EXPECT_EQ(doneError, 10061);
    EXPECT_NE(client->StatusText.find("Connection refused"), std::string::npos)
        << client->StatusText;
    EXPECT_NE(client->StatusText.find("(Error #10061)"), std::string::npos);
}

TEST_F(HttpClientTest, UrlThatWouldInjectHeadersIsRefused) {
    P peer;
    peer.Add({P::Send(okReply), P::Close()});
    Get(peer.Url("/a\r\nX-Injected: yes"));
    EXPECT_EQ(doneError, httpErrBadUrl);
    EXPECT_EQ(client->Status, 404);
    RunUntil([] { return false; }, 50);
    EXPECT_TRUE(peer.Requests().empty()) << "nothing was sent";
}

TEST_F(HttpClientTest, HostileReplies) {
    struct Case {
        const char* name;
        P::TScript script;
        uint16_t error;
    };
    const std::string longLine(HttpLineBufferSize + 10, 'x');
    std::vector<Case> cases = {
        {"short body",
         {P::Send("HTTP/1.0 200 OK\r\nContent-Length: 50\r\n\r\nshort"), P::Close()},
         httpErrIncomplete},
        {"closed in header",
         {P::Send("HTTP/1.0 200 OK\r\nContent-"), P::Close()},
         httpErrIncomplete},
        {"nothing", {P::Close()}, httpErrIncomplete},
        {"line too long",
         {P::Send("HTTP/1.0 200 OK\r\nX: " + longLine + "\r\n\r\n"), P::Hold()},
         httpErrLineTooLong},
        {"bad status", {P::Send("HTTP/1.0 2OO OK\r\n\r\nbody"), P::Close()}, httpErrBadReply},
        {"bad chunk",
         {P::Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"), P::Hold()},
         httpErrBadReply},
        {"truncated chunk",
         {P::Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc"), P::Close()},
         httpErrIncomplete},
    };
    cases.push_back(
        {"reset in body", {P::Send(okReply + "part"), P::Pause(30), P::Reset()}, 10054});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        P peer;
        peer.Add(c.script);
        doneCount = 0;
        Get(peer.Url("/doc"));
        EXPECT_EQ(doneError, c.error);
        EXPECT_EQ(client->Status, 404) << "a failure never looks like success";
        EXPECT_FALSE(client->StatusText.empty());
    }
}

TEST_F(HttpClientTest, ChunkedReplyIsDecodedInAnySplit) {
    P peer;
    const std::string reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                              "4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n";
    P::TScript script = P::Trickle(reply, 3);
    script.push_back(P::Hold());
    peer.Add(script);
    Get(peer.Url("/c"));
    EXPECT_EQ(doneError, 0);
    EXPECT_EQ(body.str(), "Wikipedia");
}

TEST_F(HttpClientTest, AbortAndBusy) {
    P peer;
    peer.Add({P::Send(okReply + "some"), P::Hold()});
    client->URL = peer.Url("/big");
    client->OnDocData = [&](THttpClient* c, const char*, int) { c->AbortRequest(); };
    client->StartGet();
    try {
        client->StartGet();
        ADD_FAILURE() << "a second request while one runs";
    } catch (const EHttpException& e) {
        EXPECT_EQ(e.ErrorCode, 1);
        EXPECT_STREQ(e.what(), "HTTP component is busy");
    }
    ASSERT_TRUE(RunUntil([&] { return doneCount > 0; }));
    EXPECT_EQ(doneError, httpErrAborted);
    EXPECT_EQ(client->Status, 404);
    EXPECT_EQ(client->StatusText, "Connection aborted on request");
    EXPECT_EQ(body.str(), "some");
}

TEST_F(HttpClientTest, SilentServerTimesOut) {
    P peer;
    peer.Add({P::Hold()});
    client->Timeout = 200;
    Get(peer.Url("/"));
    EXPECT_EQ(doneError, 10060);
    EXPECT_EQ(client->Status, 404);
    EXPECT_EQ(client->StatusText, "Connection timed out");
}

// Against a real server: Python's http.server, started and stopped here.
class HttpClientRealServerTest : public HttpClientTest {
protected:
    void SetUp() override {
        HttpClientTest::SetUp();
        root = std::filesystem::temp_directory_path() / ("hx_real_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "hx" / "update");
        std::ofstream(root / "hx" / "update" / "index.html") << "<html>page</html>\n";
        server = std::make_unique<TPythonServer>(root);
        ASSERT_NE(server->Port(), 0) << "python3 -m http.server did not start";
    }
    void TearDown() override {
        server.reset();
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root;
    std::unique_ptr<TPythonServer> server;
};

TEST_F(HttpClientRealServerTest, GetRedirectAndNotFound) {
    Get(server->Base() + "/hx/update/index.html");
    EXPECT_EQ(doneError, 0);
    EXPECT_EQ(client->Status, 200);
    EXPECT_EQ(body.str(), "<html>page</html>\n");
    EXPECT_EQ(client->DocLength, 18);
    EXPECT_EQ(client->DocType, "text/html");

    // The server sends a folder without its "/" to the folder with it.
    body.str("");
    doneCount = 0;
    int moves = 0;
    client->OnLocationChange = [&](THttpClient*) { ++moves; };
    Get(server->Base() + "/hx/update");
    EXPECT_EQ(doneError, 0);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(client->Status, 200);
    EXPECT_EQ(client->CurrentUrl, server->Base() + "/hx/update/");

    doneCount = 0;
    Get(server->Base() + "/hx/missing.html");
    EXPECT_EQ(doneError, 0);
    EXPECT_EQ(client->Status, 404);
    EXPECT_EQ(client->StatusText, "File not found");
}
