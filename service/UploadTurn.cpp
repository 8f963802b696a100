/*
 * Hands out one process-wide lock; destroying the returned object ends the turn.
 */
#include "service/UploadTurn.h"

namespace service {

std::unique_lock<std::mutex> UploadXmlTurn() {
    static std::mutex turn;
    return std::unique_lock<std::mutex>(turn);
}

}  // namespace service
