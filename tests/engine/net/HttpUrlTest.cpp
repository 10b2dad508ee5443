#include <gtest/gtest.h>

#include <string_view>

#include "engine/net/Url.h"

using Engine::Net::HttpScheme;

namespace {

struct SchemeCase {
    std::string_view url;
    HttpScheme scheme;
    bool httpUrl;
};

}  // namespace

TEST(HttpUrl, SchemeAndServerAddressOfEveryBeginning) {
    const SchemeCase cases[] = {
        {"http://a", HttpScheme::Http, true},
        {"https://a", HttpScheme::Https, true},
        {"HTTP://a", HttpScheme::Http, true},
        {"HtTpS://a", HttpScheme::Https, true},
        {"http://127.0.0.1:80/x y", HttpScheme::Http, true},
        {"http://", HttpScheme::Http, false},
        {"HTTPS://", HttpScheme::Https, false},
        {"http:", HttpScheme::None, false},
        {"http:/a", HttpScheme::None, false},
        {"http:a", HttpScheme::None, false},
        {"https:a", HttpScheme::None, false},
        {" http://a", HttpScheme::None, false},
        {"\thttps://a", HttpScheme::None, false},
        {"httpx://a", HttpScheme::None, false},
        {"httpss://a", HttpScheme::None, false},
        {"ftp://a", HttpScheme::None, false},
        {"file:///etc/passwd", HttpScheme::None, false},
        {"http", HttpScheme::None, false},
        {"", HttpScheme::None, false},
        {"h\xC5\xA3tp://a", HttpScheme::None, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Engine::Net::HttpSchemeOf(c.url), c.scheme) << c.url;
        EXPECT_EQ(Engine::Net::IsHttpUrl(c.url), c.httpUrl) << c.url;
    }
}
