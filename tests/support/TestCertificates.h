#pragma once

#include <string>

namespace erp::test {

/// PEM files for HTTPS fakes, made fresh by the test: a CA the client is told to trust, a server
/// certificate it signed for 127.0.0.1 and localhost, one it signed for another name only, and one
/// for 127.0.0.1 signed by a CA nobody trusts.
struct TestCertificates
{
    std::string caFile;
    std::string serverCert, serverKey;
    std::string wrongNameCert, wrongNameKey;
    std::string strangerCert, strangerKey;

    /// Writes the files into `folder` (which must exist). Throws std::runtime_error on failure.
    static TestCertificates create(const std::string &folder);
};

} // namespace erp::test
