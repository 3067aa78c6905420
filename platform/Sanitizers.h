// Whether this build runs under AddressSanitizer. Where it does, the player's own pools stand
// aside and its fibres tell the sanitizer about their stacks, so that its checks still see
// every block and every switch.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KESTU_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTU_ADDRESS_SANITIZER 1
#endif
#endif
