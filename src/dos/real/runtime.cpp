// The few library procedures the compiler may call on its own (block copies
// and fills of records), for a program linked without any library. A copy
// upwards is one string instruction (DS and ES are the program's segment).
#include <cstddef>
#include <cstdint>

extern "C" {

static void copy_up(void* to, const void* from, size_t n)
{
    uint32_t di = reinterpret_cast<uintptr_t>(to), si = reinterpret_cast<uintptr_t>(from), cx = n;
    asm volatile("rep movsb" : "+D"(di), "+S"(si), "+c"(cx) : : "memory");
}

void* memcpy(void* to, const void* from, size_t n)
{
    copy_up(to, from, n);
    return to;
}

void* memmove(void* to, const void* from, size_t n)
{
    unsigned char* t = static_cast<unsigned char*>(to);
    const unsigned char* f = static_cast<const unsigned char*>(from);
    if (t < f || t >= f + n) {
        copy_up(to, from, n);
    } else {
        while (n--) t[n] = f[n];
    }
    return to;
}

void* memset(void* to, int value, size_t n)
{
    unsigned char* t = static_cast<unsigned char*>(to);
    while (n--) *t++ = static_cast<unsigned char>(value);
    return to;
}

int memcmp(const void* a, const void* b, size_t n)
{
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    for (; n; --n, ++x, ++y)
        if (*x != *y) return *x < *y ? -1 : 1;
    return 0;
}

}
