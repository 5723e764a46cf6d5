/* apiLayout.h
 *
 * Compile-time checks that a C struct of the public API has exactly the
 * documented members, in their order, with their types. Drivers fill the
 * function tables positionally and read the structs by offset, so a member
 * in the wrong place or of the wrong type breaks them silently.
 *
 * A member list is an X-macro: LIST(S, F) expands F(S, member, type...) once
 * per member, in declaration order. API_CHECK_LAYOUT(S, LIST) then asserts
 * each member's type and that the members lie one after another, as a C
 * compiler places them, with nothing else in the struct.
 */
#ifndef apiLayoutH
#define apiLayoutH

#include <cstddef>
#include <type_traits>

struct ApiMemberPlace {
    std::size_t offset, size, align;
};

constexpr std::size_t apiAlignUp(std::size_t n, std::size_t align)
{
    return (n + align - 1) / align * align;
}

template <std::size_t N>
constexpr bool apiMembersInOrder(const ApiMemberPlace (&places)[N],
                                 std::size_t structSize, std::size_t structAlign)
{
    std::size_t next = 0;
    for (std::size_t i = 0; i < N; i++) {
        if (places[i].offset != apiAlignUp(next, places[i].align))
            return false;
        next = places[i].offset + places[i].size;
    }
    return structSize == apiAlignUp(next, structAlign);
}

#define API_MEMBER_TYPE(S, member, ...) \
    static_assert(std::is_same<decltype(S::member), __VA_ARGS__>::value, \
                  #S "::" #member " has its documented type");

#define API_MEMBER_PLACE(S, member, ...) \
    {offsetof(S, member), sizeof(__VA_ARGS__), alignof(__VA_ARGS__)},

#define API_CHECK_LAYOUT(S, LIST) \
    LIST(S, API_MEMBER_TYPE) \
    constexpr ApiMemberPlace S##Places[] = {LIST(S, API_MEMBER_PLACE)}; \
    static_assert(apiMembersInOrder(S##Places, sizeof(S), alignof(S)), \
                  #S " has the documented members, in order, and no others");

/* A type equal to the documented one (typedefs of callbacks and the like) */
#define API_CHECK_TYPE(T, ...) \
    static_assert(std::is_same<T, __VA_ARGS__>::value, #T " has its documented type");

#endif /* apiLayoutH */
