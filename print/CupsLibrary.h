/*
 * Lists the print system's functions once, as a macro that applies X to each name, and turns that
 * list into a table of function pointers. CupsLibrary expands it into one pointer per name, and
 * cups() hands out the loaded table as const, so callers can call through the pointers but not
 * reassign them. A caller writes cups().cupsUser() where it would otherwise call cupsUser()
 * directly. The list stays defined after the struct, so other code can expand it again with its
 * own X and stay in step with the members. A function not listed has no member.
 */
#pragma once

#include <cups/cups.h>
#include <cups/ppd.h>
#include <cups/raster.h>

namespace kvl::label
{

// The functions of the print system's library that the printer path calls.
#define KVL_CUPS_FUNCTIONS(X)                                                                      \
    X(cupsAddOption)                                                                               \
    X(cupsEncodeOptions2)                                                                          \
    X(cupsFreeDests)                                                                               \
    X(cupsFreeOptions)                                                                             \
    X(cupsGetNamedDest)                                                                            \
    X(cupsGetOption)                                                                               \
    X(cupsGetPPD3)                                                                                 \
    X(cupsGetResponse)                                                                             \
    X(cupsLastError)                                                                               \
    X(cupsLastErrorString)                                                                         \
    X(cupsMarkOptions)                                                                             \
    X(cupsPrintFile2)                                                                              \
    X(cupsRasterClose)                                                                             \
    X(cupsRasterErrorString)                                                                       \
    X(cupsRasterInterpretPPD)                                                                      \
    X(cupsRasterOpenIO)                                                                            \
    X(cupsRasterWriteHeader2)                                                                      \
    X(cupsRasterWritePixels)                                                                       \
    X(cupsSendRequest)                                                                             \
    X(cupsUser)                                                                                    \
    X(cupsWriteRequestData)                                                                        \
    X(httpAssembleURIf)                                                                            \
    X(ippAddString)                                                                                \
    X(ippDelete)                                                                                   \
    X(ippFindAttribute)                                                                            \
    X(ippGetInteger)                                                                               \
    X(ippLength)                                                                                   \
    X(ippNewRequest)                                                                               \
    X(ppdClose)                                                                                    \
    X(ppdErrorString)                                                                              \
    X(ppdFindAttr)                                                                                 \
    X(ppdFindMarkedChoice)                                                                         \
    X(ppdLastError)                                                                                \
    X(ppdMarkDefaults)                                                                             \
    X(ppdOpenFile)                                                                                 \
    X(ppdPageSize)

// The print system's library, loaded at the first use of the printer path rather than at the
// start of every program: a label to a file never needs it.
// The PPD interface of libcups is marked deprecated but is the one that reads a queue's stock.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct CupsLibrary {
// For cupsUser this gives decltype(&::cupsUser) cupsUser = nullptr, so each pointer takes its
// exact type from the CUPS headers and a call with wrong arguments fails to compile. The leading
// :: is needed because the member has the same name as the function: it keeps the lookup at global
// scope. decltype does not evaluate its operand, so naming the functions here does not make the
// program link against the library.
#define KVL_CUPS_POINTER(name) decltype(&::name) name = nullptr;
    // Members appear in the order of the list and start as null, so a CupsLibrary made by hand
    // holds nothing callable until its pointers are filled. A new function needs one more X line
    // in the list, with a backslash on every line of the macro but its last.
    KVL_CUPS_FUNCTIONS(KVL_CUPS_POINTER)
#undef KVL_CUPS_POINTER
};
#pragma GCC diagnostic pop

// The loaded library; throws SurfaceError when it cannot be loaded.
const CupsLibrary& cups();

} // namespace kvl::label
