#include <gtest/gtest.h>

#include "net/http/HttpRequest.h"
#include "net/http/HttpUrl.h"

TEST(SplitUrl, FullUrlWithUserPortPathAndQuery) {
    const TUrlParts p = SplitUrl("http://joe:s3cret@www.example.org:8080/dir/file.zip?x=1");
    EXPECT_EQ(p.Scheme, "http");
    EXPECT_EQ(p.User, "joe");
    EXPECT_EQ(p.Password, "s3cret");
    EXPECT_EQ(p.Host, "www.example.org");
    EXPECT_EQ(p.Port, "8080");
    EXPECT_EQ(p.Path, "/dir/file.zip?x=1");
}

TEST(SplitUrl, OddForms) {
    EXPECT_EQ(SplitUrl("").Host, "");
    TUrlParts p = SplitUrl("/only/path");
    EXPECT_EQ(p.Scheme, "http");
    EXPECT_EQ(p.Path, "/only/path");
    EXPECT_EQ(p.Host, "");
    p = SplitUrl("host.org/x");
    EXPECT_EQ(p.Scheme, "");
    EXPECT_EQ(p.Host, "host.org");
    EXPECT_EQ(p.Path, "/x");
    p = SplitUrl("user@host.org");
    EXPECT_EQ(p.User, "user");
    EXPECT_EQ(p.Password, "");
    EXPECT_EQ(p.Host, "host.org");
    p = SplitUrl("http://a:b@c@host:81");
    EXPECT_EQ(p.User, "a");
    EXPECT_EQ(p.Password, "b@c");
    EXPECT_EQ(p.Host, "host");
    EXPECT_EQ(p.Port, "81");
    EXPECT_EQ(p.Path, "");
    p = SplitUrl("MAILTO:someone@example.org");
    EXPECT_EQ(p.Scheme, "mailto");
    EXPECT_EQ(p.Host, "example.org");
}

TEST(HttpTarget, DirectAndProxyForms) {
    THttpTarget t;
    TUrlParts parts;
    std::string error;
    ASSERT_TRUE(MakeHttpTarget("http://www.example.org:8080/a/b?q=1", "", "80", t, parts, error));
    EXPECT_EQ(t.ConnectHost(), "www.example.org");
    EXPECT_EQ(t.ConnectPort(), "8080");
    EXPECT_EQ(t.RequestPath(), "/a/b?q=1");
    EXPECT_EQ(t.HostHeader(), "www.example.org");

    ASSERT_TRUE(MakeHttpTarget("http://www.example.org", "proxy.lan:3128", "80", t, parts, error));
    EXPECT_EQ(t.ConnectHost(), "proxy.lan");
    EXPECT_EQ(t.ConnectPort(), "3128");
    EXPECT_EQ(t.RequestPath(), "http://www.example.org/");

    ASSERT_TRUE(MakeHttpTarget("http://h.org:81/x", "proxy.lan", "8000", t, parts, error));
    EXPECT_EQ(t.ConnectPort(), "8000");
    EXPECT_EQ(t.RequestPath(), "http://h.org:81/x");
}

TEST(HttpTarget, RefusesUnsafeOrUnfetchableUrls) {
    THttpTarget t;
    TUrlParts parts;
    std::string error;
    for (const char* bad : {"http://h.org/a b", "http://h.org/a\r\nX-Injected: 1",
                            "http://h.org/\n", "http://h.org:0/", "http://h.org:99999/",
                            "http://h.org:8o/", "ftp://h.org/", "http:///path", ""}) {
        EXPECT_FALSE(MakeHttpTarget(bad, "", "80", t, parts, error)) << bad;
    }
    EXPECT_FALSE(MakeHttpTarget("http://h.org/", "proxy\r\n", "80", t, parts, error));
    EXPECT_FALSE(MakeHttpTarget("http://h.org/", "proxy", "http", t, parts, error));
}

TEST(HttpRedirect, RelativeAbsoluteAndPorts) {
    THttpTarget t;
    TUrlParts parts;
    std::string error;
    bool same = false;
    ASSERT_TRUE(MakeHttpTarget("http://h.org:8080/dir/page.html?x", "", "80", t, parts, error));

    ASSERT_TRUE(ApplyRedirect(t, "/other", same, error));
    EXPECT_TRUE(same);
    EXPECT_EQ(t.Absolute(), "http://h.org:8080/other");
    EXPECT_EQ(t.ConnectPort(), "8080");

    ASSERT_TRUE(ApplyRedirect(t, "sub/next.html", same, error));
    EXPECT_EQ(t.Path, "/sub/next.html");
    ASSERT_TRUE(ApplyRedirect(t, "?page=2", same, error));
    EXPECT_EQ(t.Path, "/sub/next.html?page=2");

    // Another host without a port goes to port 80, not the old port.
    ASSERT_TRUE(ApplyRedirect(t, "http://mirror.org/f.zip", same, error));
    EXPECT_FALSE(same);
    EXPECT_EQ(t.ConnectHost(), "mirror.org");
    EXPECT_EQ(t.ConnectPort(), "80");
    EXPECT_EQ(t.Absolute(), "http://mirror.org/f.zip");

    ASSERT_TRUE(ApplyRedirect(t, "http://mirror.org:80", same, error));
    EXPECT_TRUE(same);
    EXPECT_EQ(t.Path, "/");
    ASSERT_TRUE(ApplyRedirect(t, "http://mirror.org:81/", same, error));
    EXPECT_FALSE(same) << "another port is another origin";
    ASSERT_TRUE(ApplyRedirect(t, "//third.org/z", same, error));
    EXPECT_EQ(t.Absolute(), "http://third.org/z");

    EXPECT_FALSE(ApplyRedirect(t, "https://secure.org/", same, error));
    EXPECT_FALSE(ApplyRedirect(t, "/a\rb", same, error));
    EXPECT_FALSE(ApplyRedirect(t, "", same, error));
    EXPECT_EQ(t.Absolute(), "http://third.org/z") << "a refused redirect changes nothing";
}

TEST(HttpRedirect, ThroughAProxyKeepsTheProxyConnection) {
    THttpTarget t;
    TUrlParts parts;
    std::string error;
    bool same = false;
    ASSERT_TRUE(MakeHttpTarget("http://h.org:81/a", "proxy.lan:3128", "80", t, parts, error));
    ASSERT_TRUE(ApplyRedirect(t, "/b", same, error));
    EXPECT_EQ(t.RequestPath(), "http://h.org:81/b");
    ASSERT_TRUE(ApplyRedirect(t, "http://other.org:8081/c", same, error));
    EXPECT_EQ(t.ConnectHost(), "proxy.lan");
    EXPECT_EQ(t.ConnectPort(), "3128");
    EXPECT_EQ(t.RequestPath(), "http://other.org:8081/c");
    EXPECT_EQ(t.HostHeader(), "other.org");
}

TEST(DocumentFileName, LastSegmentWithoutQuery) {
    EXPECT_EQ(DocumentFileName("/"), "document.htm");
    EXPECT_EQ(DocumentFileName(""), "document.htm");
    EXPECT_EQ(DocumentFileName("/dir/setup.exe?v=2"), "setup.exe");
    EXPECT_EQ(DocumentFileName("/dir/sub/"), "sub");
    EXPECT_EQ(DocumentFileName("/" + std::string(300, 'a')).size(), 255u);
}

TEST(Base64, Rfc4648Vectors) {
    EXPECT_EQ(Base64Encode(""), "");
    EXPECT_EQ(Base64Encode("f"), "Zg==");
    EXPECT_EQ(Base64Encode("fo"), "Zm8=");
    EXPECT_EQ(Base64Encode("foo"), "Zm9v");
    EXPECT_EQ(Base64Encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(Base64Encode("Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
}

TEST(HttpRequest, LinesInOrderAndOnlyWhenSet) {
    THttpRequestFields f;
    f.RequestPath = "/dir/file.zip?x=1";
    f.Accept = "*/*";
    f.Agent = "Mozilla/3.0 (compatible)";
    f.HostHeader = "www.example.org";
    f.Username = "joe";
    f.Password = "s3cret";
    f.NoCache = true;
    f.RangeBegin = "100";
    std::vector<std::string> lines;
    ASSERT_TRUE(BuildHttpRequest(f, lines));
    const std::vector<std::string> expected = {
        "GET /dir/file.zip?x=1 HTTP/1.0",
        "Accept: */*",
        "User-Agent: Mozilla/3.0 (compatible)",
        "Host: www.example.org",
        "Pragma: no-cache",
        "Authorization: Basic " + Base64Encode("joe:s3cret"),
        "Range: bytes=100-",
    };
    EXPECT_EQ(lines, expected);

    f = {};
    f.HostHeader = "h";
    f.ProxyUsername = "pu";
    ASSERT_TRUE(BuildHttpRequest(f, lines));
    EXPECT_EQ(lines.size(), 2u) << "proxy credentials only go to a proxy";
    f.ViaProxy = true;
    ASSERT_TRUE(BuildHttpRequest(f, lines));
    EXPECT_EQ(lines.back(), "Proxy-Authorization: Basic " + Base64Encode("pu:"));
}

TEST(HttpRequest, RefusesValuesThatWouldInjectLines) {
    THttpRequestFields f;
    f.HostHeader = "h";
    std::vector<std::string> lines;
    f.Cookie = "a=1\r\nX-Evil: 1";
    EXPECT_FALSE(BuildHttpRequest(f, lines));
    f.Cookie.clear();
    f.Agent = "x\ny";
    EXPECT_FALSE(BuildHttpRequest(f, lines));
}

TEST(HttpRequest, IfModifiedSinceDate) {
    // 2026-12-08 was a Tuesday.
    EXPECT_EQ(HttpDateText(EncodeDate(2026, 12, 8) + EncodeTime(20, 15, 7, 0)),
              "Tue, 08 Dec 2026 20:15:07");
    EXPECT_EQ(HttpDateText(1.5), "Sun, 31 Dec 1899 12:00:00");
    EXPECT_EQ(HttpDateText(EncodeDate(1900, 1, 1)), "Mon, 01 Jan 1900 00:00:00");
}
