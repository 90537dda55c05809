#pragma once

// One way for every libcurl transfer of the program to end on a stop request.

#include <stop_token>

namespace mv {

/// Makes libcurl abort the transfers of the easy handle `curlHandle` (a CURL*) with
/// CURLE_ABORTED_BY_CALLBACK once `stop` is signalled; libcurl looks at it at least once a
/// second and after every step of the transfer. `stop` must outlive the transfers.
void AbortTransferWhenStopped(void* curlHandle, const std::stop_token& stop);

}  // namespace mv
