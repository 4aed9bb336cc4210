#pragma once
// The names the tests against real servers use, brought in with one
// `using namespace servertest;`.

#include "support/FtpServers.h"
#include "support/TestSupport.h"

#include <chrono>
#include <filesystem>

namespace servertest {

using namespace tandrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testsupport::FtpServer;
using testsupport::PyFtpOptions;
using testsupport::PyFtpServer;
using testsupport::randomBytes;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::VsftpdOptions;
using testsupport::VsftpdServer;
using testsupport::writeFile;

} // namespace servertest
