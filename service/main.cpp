// Runs the local web service on its own, for the demo: until SIGINT or
// SIGTERM. Usage: lexmora-service [port [file-folder]]; the port also comes
// from LEXMORA_SERVICE_PORT, the file folder from LEXMORA_SERVICE_FILES. It
// serves the data set of LEXMORA_SERVICE_DATA, else the one that comes with
// the sources, its dates moved to the day it starts; the file folder
// defaults to the data set's files/.
// Beside it runs the update server, on LEXMORA_UPDATE_PORT, else on a port
// derived from the service's (6395 beside the default 8765), so that two
// services on two ports each have their own; it serves the signed list and
// files of the folder LEXMORA_UPDATE_FILES (none: an empty list, so nothing
// needs updating).

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "data/common/Settings.h"
#include "platform/Clock.h"
#include "platform/StopSignals.h"
#include "service/AccountEndpoints.h"
#include "service/BookChoicePage.h"
#include "service/BookEndpoints.h"
#include "service/GuestIdEndpoints.h"
#include "service/LocalService.h"
#include "service/RegisterPage.h"
#include "service/ReviewEndpoints.h"
#include "service/SampleData.h"
#include "service/SiteEndpoints.h"
#include "service/UpdateServer.h"
#include "service/WordBookEndpoints.h"

namespace {

std::optional<int> ParsePort(const char* text) {
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const long port = std::strtol(text, &end, 10);
    if (*end != '\0' || port < 1 || port > 65535) return std::nullopt;
    return static_cast<int>(port);
}

// 2370 below the service's port (8765 -> 6395), or 2370 above a port too
// low for that; scripts/run derives it the same way.
int UpdatePortBeside(int servicePort) {
    constexpr int kOffset = Settings::kDefaultServicePort - Settings::kDefaultUpdatePort;
    return servicePort - kOffset >= 1024 ? servicePort - kOffset : servicePort + kOffset;
}

const char* Argument(int argc, char** argv, int index, const char* environment) {
    if (argc > index) return argv[index];
    return std::getenv(environment);
}

// Its dates moved to today: a first start has the sample pupil's words due.
std::shared_ptr<service::SampleData> LoadDataSet() {
    const auto folder = service::SampleData::DefaultFolder();
    try {
        return std::make_shared<service::SampleData>(folder, platform::CurrentClock().Now());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lexmora-service: data set %s: %s\n", folder.string().c_str(), error.what());
        return nullptr;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* portText = Argument(argc, argv, 1, "LEXMORA_SERVICE_PORT");
    const std::optional<int> port = portText ? ParsePort(portText) : Settings::kDefaultServicePort;
    if (!port) {
        std::fprintf(stderr, "lexmora-service: not a port number: %s\n", portText);
        return 2;
    }
    const std::shared_ptr<service::SampleData> data = LoadDataSet();
    if (!data) return 1;
    service::LocalService::Options options;
    options.port = *port;
    options.fileRoot = data->FilesFolder();
    if (const char* files = Argument(argc, argv, 2, "LEXMORA_SERVICE_FILES")) options.fileRoot = files;

    const sigset_t signals = platform::BlockStopSignals();
    service::LocalService local;
    service::RegisterAccountEndpoints(local, data);
    service::RegisterBookEndpoints(local, data);
    service::RegisterBookChoicePage(local, data);
    service::RegisterWordBookEndpoints(local);
    service::RegisterGuestIdEndpoints(local, std::make_shared<service::GuestIds>());
    service::RegisterRegistrationPage(local, data);
    service::RegisterSiteEndpoints(local);
    try {
        service::RegisterReviewEndpoints(local, data);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lexmora-service: memos: %s\n", error.what());
        return 1;
    }
    if (!local.Start(options)) {
        std::fprintf(stderr, "lexmora-service: cannot listen on 127.0.0.1:%d\n", *port);
        return 1;
    }
    std::printf("lexmora-service: listening on %s\n", local.BaseUrl().c_str());
    if (!options.fileRoot.empty()) std::printf("lexmora-service: files at %s\n", local.FileUrl().c_str());
    std::fflush(stdout);

    service::UpdateServer updates;
    const char* updatePortText = std::getenv("LEXMORA_UPDATE_PORT");
    const std::optional<int> updatePort = updatePortText ? ParsePort(updatePortText) : UpdatePortBeside(*port);
    service::UpdateServer::Options updateOptions;
    updateOptions.port = updatePort.value_or(0);
    if (const char* folder = std::getenv("LEXMORA_UPDATE_FILES")) updateOptions.folder = folder;
    if (updatePort && updates.Start(updateOptions)) {
        std::printf("lexmora-service: update server on %s\n", updates.BaseUrl().c_str());
    } else {
        std::fprintf(stderr, "lexmora-service: no update server (cannot listen on port %s)\n",
                     updatePortText ? updatePortText : std::to_string(UpdatePortBeside(*port)).c_str());
    }
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    updates.Stop();
    local.Stop();
    return 0;
}
