#pragma once

#include "foundation/Base64.h"

namespace mv::webview::detail {

using mv::Base64Decode;
using mv::Base64Encode;

}  // namespace mv::webview::detail
