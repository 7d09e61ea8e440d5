/*
 * Tests gateway::LoadTrustFile, which adds the certificates of a PEM file to an SSL_CTX's
 * certificate store and reports a failure through an error string. Each test makes a fresh TLS
 * client context and places something at ca.cer in a temporary folder. It then checks the return
 * value, the error text (the path followed by a reason) and how many objects the store holds.
 */
#include "gateway/TrustFile.h"

#include "tests/support/StuckPipe.h"
#include "tests/support/TempFolder.h"
#include "tools/gatewayd/Certificates.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace {

using testsupport::CTempFolder;

// Deleter that lets Context free the SSL_CTX when it goes out of scope.
struct ContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using Context = std::unique_ptr<SSL_CTX, ContextFree>;

Context NewContext() {
    return Context(SSL_CTX_new(TLS_client_method()));
}

// Counts the objects in the context's X509 store; a new context holds none, which the refusal test
// relies on.
int TrustedCount(SSL_CTX* context) {
    return sk_X509_OBJECT_num(X509_STORE_get0_objects(SSL_CTX_get_cert_store(context)));
}

// Two separately issued CA certificates, concatenated, must both be added, giving a count of 2.
TEST(TrustFile, AddsEveryCertificateOfTheFile) {
    const CTempFolder folder;
    const std::string pem = gatewayd::IssueCredentials({"localhost"}).caCertificatePem +
                            gatewayd::IssueCredentials({"localhost"}).caCertificatePem;
    folder.Write("ca.cer", pem);
    const Context context = NewContext();
    std::string error;
    ASSERT_TRUE(gateway::LoadTrustFile(context.get(), folder / "ca.cer", error)) << error;
    EXPECT_EQ(TrustedCount(context.get()), 2);
}

// What can stand where the trusted certificates are expected, and what is said of it.
struct RefusedCase {
    const char* name;
    // Puts whatever the case needs at ca.cer in the folder, or nothing.
    std::function<void(const CTempFolder&)> make;
    const char* why; // after the path
};

void PrintTo(const RefusedCase& refused, std::ostream* out) {
    *out << refused.name;
}

class TrustFileRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(TrustFileRefused, AddsNothingAndSaysWhy) {
    const CTempFolder folder;
    GetParam().make(folder);
    const Context context = NewContext();
    std::string error;
    EXPECT_FALSE(gateway::LoadTrustFile(context.get(), folder / "ca.cer", error));
    // The error is exactly the path followed by the case's reason.
    EXPECT_EQ(error, (folder / "ca.cer").string() + GetParam().why);
    EXPECT_EQ(TrustedCount(context.get()), 0);
}

// Missing yields the system's text for a nonexistent file. A directory at the path is not a
// regular file, and text without a PEM block holds no certificate.
INSTANTIATE_TEST_SUITE_P(Cases, TrustFileRefused,
                         testing::Values(RefusedCase{"Missing", [](const CTempFolder&) {},
                                                     ": No such file or directory"},
                                         RefusedCase{"Folder",
                                                     [](const CTempFolder& folder) {
                                                         std::filesystem::create_directory(
                                                             folder / "ca.cer");
                                                     },
                                                     " is not a regular file"},
                                         RefusedCase{"NoCertificate",
                                                     [](const CTempFolder& folder) {
                                                         folder.Write("ca.cer", "not PEM at all\n");
                                                     },
                                                     " holds no certificate"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A FIFO at the path is refused as not a regular file. Rescued must report false for the pipe,
// tying the refusal to not waiting on the pipe.
TEST(TrustFile, APipeIsRefusedWithoutWaiting) {
    const CTempFolder folder;
    testsupport::CStuckPipe pipe(folder / "ca.cer");
    const Context context = NewContext();
    std::string error;
    EXPECT_FALSE(gateway::LoadTrustFile(context.get(), folder / "ca.cer", error));
    EXPECT_EQ(error, (folder / "ca.cer").string() + " is not a regular file");
    EXPECT_FALSE(pipe.Rescued());
}

} // namespace
