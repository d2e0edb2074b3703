// The URL transfer library, loaded on first call (<platform/internal/late.h>).
#pragma once

#include <curl/curl.h>

#include <platform/internal/late.h>

// The header makes these two macros that check the count of arguments.
#undef curl_easy_getinfo
#undef curl_easy_setopt
// Sends the libcurl calls named here through TV_LATE_CALL under the Curl tag, leaving call sites
// unchanged. These defines must follow the curl header, whose declarations they would otherwise
// rewrite; a libcurl function not named here is still referenced directly.
#define curl_easy_cleanup TV_LATE_CALL(Curl, curl_easy_cleanup)
#define curl_easy_getinfo TV_LATE_CALL(Curl, curl_easy_getinfo)
#define curl_easy_init TV_LATE_CALL(Curl, curl_easy_init)
#define curl_easy_pause TV_LATE_CALL(Curl, curl_easy_pause)
// Variadic, and without the header's macro nothing checks the value's type: a numeric option needs
// a long, so write 1L, not 1.
#define curl_easy_setopt TV_LATE_CALL(Curl, curl_easy_setopt)
#define curl_global_init TV_LATE_CALL(Curl, curl_global_init)
#define curl_multi_add_handle TV_LATE_CALL(Curl, curl_multi_add_handle)
#define curl_multi_cleanup TV_LATE_CALL(Curl, curl_multi_cleanup)
#define curl_multi_info_read TV_LATE_CALL(Curl, curl_multi_info_read)
#define curl_multi_init TV_LATE_CALL(Curl, curl_multi_init)
#define curl_multi_perform TV_LATE_CALL(Curl, curl_multi_perform)
#define curl_multi_poll TV_LATE_CALL(Curl, curl_multi_poll)
#define curl_multi_remove_handle TV_LATE_CALL(Curl, curl_multi_remove_handle)
#define curl_slist_append TV_LATE_CALL(Curl, curl_slist_append)
#define curl_slist_free_all TV_LATE_CALL(Curl, curl_slist_free_all)
