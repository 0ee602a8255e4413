// Whether this program is built with a sanitizer (address, thread or memory):
// VELMARK_SANITIZED is defined then. Some tests cannot run under one, because the
// sanitizer's runtime owns what they need (operator new, the address space).
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMARK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VELMARK_SANITIZED 1
#endif
#endif
