#pragma once

#include "quillmercore_global.h"

#include <QSharedPointer>
#include <QString>

// A copyable, read-only view of one parsed XML element (settings of an action,
// metadata of a file). Copies share the parsed tree.
class QUILLMERCORE_EXPORT XMLNode
{
public:
    XMLNode();

    // Parses zero-terminated UTF-16 text and returns its document element;
    // text that is not well-formed XML gives the empty node. The two further
    // arguments are the host's (tag filter, parse results) and may be null.
    static XMLNode parseString(const ushort* text, const char* tag = nullptr, void* results = nullptr);
    static XMLNode parseString(const QString& text, const char* tag = nullptr, void* results = nullptr);
    static XMLNode emptyNode();

    bool isEmpty() const;
    QString getName() const;

    // First direct child with that name (index: which one, null meaning the first); else the empty node.
    XMLNode getChildNode(const QString& name, int* index = nullptr) const;
    XMLNode getChildNode(int i) const;
    int nChildNode() const;

    // The attribute's value, or null when the element has no such attribute.
    // The pointer stays valid while any copy of this node lives.
    const QString* getAttribute(const QString& name, int* index = nullptr) const;

    struct Element;

private:
    explicit XMLNode(QSharedPointer<const Element> root, const Element* element);

    QSharedPointer<const Element> root;
    const Element* element = nullptr;
};

// Attribute converters: a null value gives the default.
QUILLMERCORE_EXPORT QString xmltoa(const QString* value, const QString& defaultValue = QString());
// "1", "true", "yes", "on" (any case) and non-zero numbers give 1; other texts 0.
QUILLMERCORE_EXPORT char xmltob(const QString* value, char defaultValue = 0);
// A decimal integer; a text that is not one gives the default.
QUILLMERCORE_EXPORT int xmltoi(const QString* value, int defaultValue = 0);

// Escapes attribute values for apostrophe- or quote-delimited XML attributes so
// that every value, line breaks and tabs included, reads back unchanged.
class QUILLMERCORE_EXPORT ToXMLStringTool
{
public:
    QString toXML(const QString& value) const;
};
