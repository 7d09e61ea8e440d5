/*
 * Starts a gatewayd process in a temporary directory and gives window tests what they need from
 * it: the ports it chose, the CA certificate it wrote, the files it publishes, a control line and
 * client folders whose config.xml names it. Start must come before WriteClientFolder, because the
 * folder copies m_caFile and writes the ports that Start read. Stop ends the process with SIGTERM
 * before dropping the directory. CWindowSuite shares one fixture across a test program and gives
 * each test a fresh client folder, while WindowUnderTest builds a window over a folder with
 * scripted dialogs.
 */
#include "tests/app/AppFixture.h"

#include "config/VORNXMLSecureConfig.h"
#include "gateway/QELOpenSSLVORNClient.h"
#include "platform/text/GbkCodec.h"
#include "tests/support/TestAccounts.h"

#include <QTest>
#include <csignal>
#include <fstream>
#include <functional>

namespace apptest {
namespace {

// Binary mode keeps the GBK bytes and line endings exactly as given; the file is closed when out
// leaves scope, before the caller goes on.
void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

} // namespace

bool CGatewayFixture::Start() {
    // Each call makes a new temporary root, dropping any earlier one with its files.
    m_dir = std::make_unique<QTemporaryDir>();
    const std::filesystem::path root = Root();
    std::filesystem::create_directories(root / "gateway");
    const std::filesystem::path accounts = testsupport::WriteTestAccounts(root);
    m_gatewayd = std::make_unique<testsupport::CGatewaydProcess>(root);
    // Every port is asked as 0 so gatewayd picks free ones and writes them to the port file; the
    // IP-MAC and announcement paths are the files the Publish methods later overwrite.
    if (!m_gatewayd->Start({"--dir", (root / "gateway").string(), "--accounts", accounts.string(),
                            "--tls-port", "0", "--http-port", "0", "--ipmac-file",
                            (root / "ipmac.xml").string(), "--announce-file",
                            (root / "vornmsg.xml").string(), "--campus-port", "0",
                            "--domestic-port", "0", "--port-file", (root / "port").string()})) {
        return false;
    }
    // The unnamed lookup reads the TLS port and the named ones read the others; a port that never
    // appears becomes 0, which makes Start answer false.
    m_port = m_gatewayd->WaitForPort(root / "port").value_or(0);
    m_httpPort = m_gatewayd->WaitForPort(root / "port", "http").value_or(0);
    m_campusPort = m_gatewayd->WaitForPort(root / "port", "campus").value_or(0);
    m_domesticPort = m_gatewayd->WaitForPort(root / "port", "domestic").value_or(0);
    // gatewayd writes its CA certificate into the --dir folder; WriteClientFolder copies it from
    // here.
    m_caFile = root / "gateway" / "ca.cer";
    return m_port != 0 && m_httpPort != 0 && m_campusPort != 0 && m_domesticPort != 0;
}

// Valid only between Start and Stop, while m_dir is set.
std::filesystem::path CGatewayFixture::Root() const {
    return m_dir->path().toStdString();
}

void CGatewayFixture::PublishIPMACList(const std::string& document) const {
    WriteText(Root() / "ipmac.xml", document);
}

// Replaces the whole file that Start passed as --announce-file.
void CGatewayFixture::PublishAnnouncements(const std::string& document) const {
    WriteText(Root() / "vornmsg.xml", document);
}

std::string CGatewayFixture::Control(const std::string& line) const {
    return testsupport::SendGatewaydCommand(Root() / "gateway", line);
}

void CGatewayFixture::Stop() {
    // Works when Start never made a process; waiting for the exit before dropping m_dir keeps the
    // directory in place while gatewayd still runs.
    if (m_gatewayd) {
        m_gatewayd->Signal(SIGTERM);
        m_gatewayd->WaitForExit();
    }
    m_gatewayd.reset();
    m_dir.reset();
}

// A port of 0 means the fixture's own TLS port; a nonzero port sends only the TLS connection
// elsewhere, for example to SilentGatewayWindow's listener, while the HTTP and heartbeat entries
// still name gatewayd.
void CGatewayFixture::WriteClientFolder(const std::filesystem::path& folder, bool conPrompt,
                                        std::uint16_t port) const {
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(m_caFile, folder / "ca.cer",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string host = "127.0.0.1:";
    WriteText(
        folder / "config.xml",
        "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<VORNClientConfig>\n  <Style ConPrompt=\"" +
            std::string(conPrompt ? "true" : "false") +
            "\" AutoLogon=\"false\"/>\n  <Log/>\n  <HBSCam>" + host + std::to_string(m_campusPort) +
            "</HBSCam>\n  <HBSDom>" + host + std::to_string(m_domesticPort) +
            "</HBSDom>\n  <HBSInt>" + host + "9</HBSInt>\n  <Server Host=\"localhost\" Port=\"" +
            std::to_string(port != 0 ? port : m_port) + "\" HttpPort=\"" +
            std::to_string(m_httpPort) + "\"/>\n</VORNClientConfig>\n");
}

config::UserInfo Account(const char* name, const char* password, bool savePassword,
                         std::int32_t access) {
    config::UserInfo account;
    // Name and password are stored as GBK bytes, the encoding of the client's settings.
    account.username.Assign(platform::GbkFromLiteral(name));
    account.password.Assign(platform::GbkFromLiteral(password));
    account.savePassword = savePassword;
    account.access = access;
    return account;
}

// A failing QVERIFY returns from this helper only, skipping its later steps; the calling test goes
// on unless it checks for the failure itself.
void SaveAccount(const std::filesystem::path& folder, const config::UserInfo& account,
                 bool asDefault, bool autoLogon) {
    config::CVORNXMLSecureConfig store(folder);
    QVERIFY(store.Open());
    QVERIFY(store.AddUser(account));
    if (asDefault) {
        QVERIFY(store.SetDefaultUser(account.username.View()));
    }
    store.SetAutoLogon(autoLogon);
    QVERIFY(store.Save());
}

WindowUnderTest::WindowUnderTest(const std::filesystem::path& folder,
                                 std::chrono::milliseconds timeout,
                                 app::CTrayIcon::DelayStarter delay,
                                 const std::function<void(app::WindowOptions&)>& adjust) {
    app::WindowOptions options;
    options.folder = folder;
    // The machine's own neighbour table is no test's to change.
    options.arpGuard = false;
    // Keeps the window's announcement feed from running during window tests.
    options.announcements = false;
    // The lambda holds this, so reports the window opens are recorded in this object's
    // openedReports instead of being opened.
    options.openReport = [this](const std::filesystem::path& report) {
        openedReports.push_back(report);
    };
    options.gatewayTimeout = timeout;
    options.trayClickDelay = std::move(delay);
    // adjust runs last, so it can override any default set above.
    if (adjust) {
        adjust(options);
    }
    window = std::make_unique<app::CVORNClientDlg>(options, messageBox, dialogs);
}

QStringList WindowUnderTest::Shown() const {
    QStringList texts;
    // Converts each GBK box text to UTF-8 so tests can compare it with QString literals.
    for (const auto& shown : messageBox.ShownBoxes()) {
        texts << QString::fromStdString(platform::GbkToUtf8ForDisplay(shown.text));
    }
    return texts;
}

namespace {

std::unique_ptr<WindowUnderTest> StartedWindow(const CGatewayFixture& gateway,
                                               const std::filesystem::path& folder,
                                               std::uint16_t gatewayPort) {
    gateway.WriteClientFolder(folder, false, gatewayPort);
    auto test = std::make_unique<WindowUnderTest>(folder, std::chrono::milliseconds(1500));
    test->window->Initialise();
    test->window->show();
    return test;
}

} // namespace

// Members start in declaration order: silent exists first, so its port is known when StartedWindow
// writes the folder, and quit connects only after test has made the window.
SilentGatewayWindow::SilentGatewayWindow(const CGatewayFixture& gateway,
                                         const std::filesystem::path& folder)
    : test(StartedWindow(gateway, folder, silent.Port())),
      quit(test->window.get(), &app::CVORNClientDlg::quitRequested) {}

void CWindowSuite::NewClientFolder() {
    // Replacing m_folder deletes the previous test's folder.
    m_folder = std::make_unique<QTemporaryDir>();
    m_gateway.WriteClientFolder(Folder());
}

void CWindowSuite::initTestCase() {
    // In Qt Test a failure here skips every test of the suite.
    QVERIFY(m_gateway.Start());
}

void CWindowSuite::cleanupTestCase() {
    m_gateway.Stop();
}

void CWindowSuite::init() {
    NewClientFolder();
}

namespace {

// Runs operation with a client of the test's own that holds the account.
int WithDirectClient(std::uint16_t port, const std::filesystem::path& caFile,
                     const std::string& name, const std::string& password,
                     const std::function<int(gateway::CQELVORNClient&)>& operation) {
    platform::CScriptedMessageBox box;
    // A fresh client with its own scripted box, trusting caFile and reaching the gateway as
    // localhost; it answers whatever operation returns.
    gateway::GatewayServer server{"localhost", port};
    gateway::TransportOptions options;
    options.trustFile = caFile;
    gateway::CQELOpenSSLVORNClient client(server, box, options);
    client.SetUserName(name.c_str());
    client.SetPassword(password.c_str());
    client.SetRange(gateway::RANGE_FREE);
    return operation(client);
}

} // namespace

int ConnectDirectly(std::uint16_t port, const std::filesystem::path& caFile,
                    const std::string& name, const std::string& password) {
    return WithDirectClient(port, caFile, name, password,
                            [](gateway::CQELVORNClient& client) { return client.Connect(); });
}

int DisconnectAllDirectly(std::uint16_t port, const std::filesystem::path& caFile,
                          const std::string& name, const std::string& password) {
    return WithDirectClient(port, caFile, name, password,
                            [](gateway::CQELVORNClient& client) { return client.DisconnectAll(); });
}

} // namespace apptest
