/*
 * Tests the file replacement helper and the credential state folder. WriteFileAtomically must
 * leave only the target file, with the requested mode, or fail with an error that starts with the
 * path. LoadOrIssueCredentials creates the folder if needed. The first call issues a CA, a server
 * certificate and a key, writing them as ca.cer, server.cer and server.key. Later calls return
 * that stored set unchanged. ServerNames builds the name list, and Names checks the issued
 * certificate against a name the way a client would.
 */
#include "tools/gatewayd/StateFolder.h"

#include "tests/support/TempFolder.h"
#include "tools/gatewayd/AtomicFile.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <memory>

namespace {

using testsupport::CTempFolder;
using testsupport::ReadFile;

// Masking st_mode with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
// file type. A failed stat yields 0, which matches no expected mode here.
mode_t PermissionsOf(const std::filesystem::path& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

TEST(AtomicFile, ReplacesTheFileWithTheGivenModeAndLeavesNothingElse) {
    const CTempFolder folder;
    const auto path = folder.Write("port", "old");
    std::string error;
    ASSERT_TRUE(gatewayd::WriteFileAtomically(path, "5428\n", 0600, error)) << error;
    EXPECT_EQ(ReadFile(path), "5428\n");
    EXPECT_EQ(PermissionsOf(path), 0600u);
    // Exactly one directory entry shows that no temporary file is left beside the replaced one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(AtomicFile, FailsInAMissingFolderSayingWhere) {
    const CTempFolder folder;
    const auto path = folder.Path() / "no" / "port";
    std::string error;
    EXPECT_FALSE(gatewayd::WriteFileAtomically(path, "1\n", 0644, error));
    // rfind with position 0 can only match at the start, so a result of 0 means the error begins
    // with the prefix.
    EXPECT_EQ(error.rfind(path.string() + ": cannot replace: ", 0), 0u) << error;
}

TEST(StateFolder, IssuesOnceAndReusesAfterwards) {
    const CTempFolder folder;
    const auto dir = folder.Path() / "state" / "gatewayd";
    gatewayd::Credentials first;
    std::string error;
    ASSERT_TRUE(gatewayd::LoadOrIssueCredentials(dir, {"gw.example"}, first, error)) << error;
    EXPECT_NE(first.caCertificatePem.find("BEGIN CERTIFICATE"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "ca.cer"), first.caCertificatePem);
    EXPECT_EQ(ReadFile(dir / "server.cer"), first.serverCertificatePem);
    EXPECT_EQ(ReadFile(dir / "server.key"), first.serverKeyPem);
    EXPECT_EQ(PermissionsOf(dir / "server.key"), 0600u);
    EXPECT_EQ(PermissionsOf(dir / "ca.cer"), 0644u);

    gatewayd::Credentials second;
    // Other names on the second call still return the first set, so existing files are reused, not
    // reissued.
    ASSERT_TRUE(gatewayd::LoadOrIssueCredentials(dir, {"other.example"}, second, error)) << error;
    EXPECT_EQ(second.caCertificatePem, first.caCertificatePem);
    EXPECT_EQ(second.serverCertificatePem, first.serverCertificatePem);
    EXPECT_EQ(second.serverKeyPem, first.serverKeyPem);
}

// Whether the server certificate in pem names name, as a client checking it would decide.
bool Names(const std::string& pem, const std::string& name) {
    // Both unique_ptrs free their objects on return, including when parsing fails and the
    // certificate is null.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificate(
        PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), &X509_free);
    // A name counts when it matches either as an IP address or as a host name.
    return certificate != nullptr &&
           (X509_check_ip_asc(certificate.get(), name.c_str(), 0) == 1 ||
            X509_check_host(certificate.get(), name.data(), name.size(), 0, nullptr) == 1);
}

TEST(StateFolder, NamesTheLoopbackNamesTheHostAndTheBoundAddress) {
    const CTempFolder folder;
    gatewayd::Credentials credentials;
    std::string error;
    ASSERT_TRUE(gatewayd::LoadOrIssueCredentials(
        folder.Path(), gatewayd::ServerNames("gw.example", "192.0.2.7"), credentials, error))
        << error;
    for (const char* name : {"localhost", "127.0.0.1", "::1", "gw.example", "192.0.2.7"}) {
        EXPECT_TRUE(Names(credentials.serverCertificatePem, name)) << name;
    }
    // These are near misses: another host, neighbouring loopback addresses, and a parent label of
    // gw.example.
    for (const char* name : {"evil.example", "127.0.0.2", "::2", "example"}) {
        EXPECT_FALSE(Names(credentials.serverCertificatePem, name)) << name;
    }
}

TEST(StateFolder, ListsEachNameOnceAndNoWildcardAddress) {
    EXPECT_EQ(gatewayd::ServerNames("localhost", "127.0.0.1"),
              (std::vector<std::string>{"localhost", "127.0.0.1", "::1"}));
    EXPECT_EQ(gatewayd::ServerNames("gw.example", "0.0.0.0"),
              (std::vector<std::string>{"localhost", "127.0.0.1", "::1", "gw.example"}));
    EXPECT_EQ(gatewayd::ServerNames("localhost", "::"),
              (std::vector<std::string>{"localhost", "127.0.0.1", "::1"}));
}

TEST(StateFolder, IssuesAFreshSetWhenAFileIsMissing) {
    const CTempFolder folder;
    gatewayd::Credentials first;
    std::string error;
    ASSERT_TRUE(gatewayd::LoadOrIssueCredentials(folder.Path(), {"localhost"}, first, error));
    // With one file gone the set is incomplete, so the next call issues a new CA and rewrites all
    // three files.
    std::filesystem::remove(folder.Path() / "server.key");

    gatewayd::Credentials second;
    ASSERT_TRUE(gatewayd::LoadOrIssueCredentials(folder.Path(), {"localhost"}, second, error));
    EXPECT_NE(second.caCertificatePem, first.caCertificatePem);
    EXPECT_EQ(ReadFile(folder.Path() / "ca.cer"), second.caCertificatePem);
    EXPECT_EQ(ReadFile(folder.Path() / "server.key"), second.serverKeyPem);
}

TEST(StateFolder, FailsWhenTheFolderCannotBeMade) {
    const CTempFolder folder;
    // A regular file in the path keeps the folder from being made, and the credentials stay empty.
    const auto file = folder.Write("plain", "x");
    gatewayd::Credentials credentials;
    std::string error;
    EXPECT_FALSE(
        gatewayd::LoadOrIssueCredentials(file / "state", {"localhost"}, credentials, error));
    EXPECT_EQ(error.rfind((file / "state").string() + ": cannot create the folder: ", 0), 0u)
        << error;
    EXPECT_TRUE(credentials.caCertificatePem.empty());
}

} // namespace
