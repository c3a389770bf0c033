/*
 * Switches the export macro between building the core library and using it.
 */
#pragma once

#include <QtGlobal>

#if defined(QUILLMERCORE_LIBRARY)
#define QUILLMERCORE_EXPORT Q_DECL_EXPORT
#else
#define QUILLMERCORE_EXPORT Q_DECL_IMPORT
#endif
