// Taking the printed extension text apart, on texts laid out as
// X509V3_extensions_print writes them.
#include "actions/signaturecrypto/extensiontext.h"

#include <gtest/gtest.h>

namespace
{
const QString printed = QStringLiteral("X509v3 extensions:\n"
                                       "    X509v3 Basic Constraints: critical\n"
                                       "        CA:TRUE\n"
                                       "    X509v3 Certificate Policies: \n"
                                       "        Policy: 1.2.3.4\n"
                                       "          CPS: http://example.org/cps\n"
                                       "        Policy: 2.23.140.1.2.1\n"
                                       "    X509v3 CRL Distribution Points: \n"
                                       "        Full Name:\n"
                                       "          URI:http://crl.example/a.crl\n"
                                       "    X509v3 Subject Alternative Name: critical\n"
                                       "        DNS:one.example\n");
} // namespace

TEST(ExtensionText, FindBlockEnd)
{
    struct Case
    {
        QString text;
        int start;
        int end;
    };
    const Case cases[] = {
        {"ab\n    next", 0, 2},          // the next heading starts at the newline
        {"ab\n        more\n    x", 0, 15}, // deeper lines belong to the block
        {"ab\n        more", 0, 15},    // no next heading: the end of the text
        {"ab\n    ", 0, 7},              // four spaces at the very end
        {"\n    x", 0, 6},               // the search starts one after start
        {"", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findBlockEnd(c.text, c.start), c.end) << c.text.toStdString();
}

TEST(ExtensionText, NormalizeExtensionValue)
{
    const std::pair<const char*, const char*> cases[] = {
        {"critical\n        CA:TRUE\n", "critical, CA:TRUE"},
        {"\n        Full Name:\n          URI:http://a\n", "Full Name:, URI:http://a"},
        {"  one   two  ", "one two"},
        {"ends with a blank \n        next", "ends with a blank,next"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        const QString value = normalizeExtensionValue(QString::fromLatin1(c.first));
        EXPECT_EQ(value, QString::fromLatin1(c.second)) << c.first;
        EXPECT_FALSE(value.isNull());
    }
}

TEST(ExtensionText, ValuesByHeading)
{
    EXPECT_EQ(extensionValue(printed, "\n    X509v3 Basic Constraints: "), "critical, CA:TRUE");
    EXPECT_EQ(extensionValue(printed, "\n    X509v3 CRL Distribution Points: \n"), "Full Name:, URI:http://crl.example/a.crl");
    // A critical extension does not match a heading that ends with ": \n".
    EXPECT_TRUE(extensionValue(printed, "\n    X509v3 Subject Alternative Name: \n").isNull());
    EXPECT_TRUE(extensionValue(printed, "\n    X509v3 Subject Key Identifier: \n").isNull());
}

TEST(ExtensionText, CertificatePolicies)
{
    EXPECT_EQ(certificatePolicies(printed), "1.2.3.4,2.23.140.1.2.1");
    EXPECT_TRUE(certificatePolicies("X509v3 extensions:\n").isNull());
    const QString noPolicy = certificatePolicies("X509v3 extensions:\n    X509v3 Certificate Policies: \n        x\n");
    EXPECT_FALSE(noPolicy.isNull());
    EXPECT_TRUE(noPolicy.isEmpty());
    // The last item may end the text without a newline.
    EXPECT_EQ(certificatePolicies("\n    X509v3 Certificate Policies: \n        Policy: 1.2\n    Other: \n        Policy:  3.4 "),
              "1.2,3.4");
}
