// The platform a build is for: exactly one of KOZ_PLATFORM_HOST (the POSIX
// layer of src/dos/host) and KOZ_PLATFORM_REAL (real-mode DOS, src/dos/real),
// which the build defines. A build with both or neither is refused here.
#pragma once

#if defined(KOZ_PLATFORM_HOST) + defined(KOZ_PLATFORM_REAL) != 1
#error "define exactly one of KOZ_PLATFORM_HOST and KOZ_PLATFORM_REAL"
#endif
