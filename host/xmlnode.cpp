/*
 * Parses XML text into a tree of Elements and hands out light views of it. Each XMLNode pairs a
 * shared reference to the whole tree with a pointer to one element, so a child stays usable after
 * its parent node is gone. Lookups that find nothing give an empty node or null, which the next
 * lookup or converter accepts, so calls can be chained without checks. Text between tags is not
 * kept.
 */
#include "xmlnode.h"

#include <QVector>
#include <QXmlStreamReader>

struct XMLNode::Element
{
    QString name;
    QVector<QPair<QString, QString>> attributes;
    QVector<Element*> children;

    ~Element() { qDeleteAll(children); }
};

namespace
{
// Expects the reader on a start tag and leaves it on the matching end tag, unless an error comes
// first. The caller owns the result.
XMLNode::Element* readElement(QXmlStreamReader& reader)
{
    auto* element = new XMLNode::Element;
    // The element name loses its namespace prefix, while attribute names below keep theirs.
    element->name = reader.name().toString();
    const QXmlStreamAttributes attributes = reader.attributes();
    element->attributes.reserve(attributes.size());
    for (const QXmlStreamAttribute& a : attributes)
        element->attributes.append(qMakePair(a.qualifiedName().toString(), a.value().toString()));
    // Returns false at this element's end tag and also after an error, so malformed input unwinds
    // every level of the recursion.
    while (reader.readNextStartElement())
        element->children.append(readElement(reader));
    return element;
}
} // namespace

XMLNode::XMLNode() = default;

XMLNode::XMLNode(QSharedPointer<const Element> root, const Element* element) : root(std::move(root)), element(element)
{
}

XMLNode XMLNode::parseString(const ushort* text, const char* tag, void* results)
{
    if (!text)
        return XMLNode();
    return parseString(QString::fromUtf16(reinterpret_cast<const char16_t*>(text)), tag, results);
}

XMLNode XMLNode::parseString(const QString& text, const char*, void*)
{
    QXmlStreamReader reader(text);
    if (!reader.readNextStartElement())
        return XMLNode();
    // Owned from here on, so the early return below frees a partly built tree.
    QSharedPointer<Element> top(readElement(reader));
    // Whatever follows the document element is not ours to judge, but a
    // document element that never closed is not well-formed.
    if (reader.hasError() || !reader.isEndElement())
        return XMLNode();
    return XMLNode(top, top.data());
}

XMLNode XMLNode::emptyNode()
{
    return XMLNode();
}

bool XMLNode::isEmpty() const
{
    return element == nullptr;
}

QString XMLNode::getName() const
{
    return element ? element->name : QString();
}

XMLNode XMLNode::getChildNode(const QString& name, int* index) const
{
    if (!element)
        return XMLNode();
    // Only children of the given name are counted. Among a, b, a with *index 1, the first a lowers
    // wanted to 0, the second is returned and *index becomes 2, so repeated calls walk through all
    // matches. Without a match *index stays as it was.
    int wanted = index ? *index : 0;
    for (const Element* child : element->children)
    {
        if (child->name == name && wanted-- == 0)
        {
            if (index)
                ++*index;
            return XMLNode(root, child);
        }
    }
    return XMLNode();
}

XMLNode XMLNode::getChildNode(int i) const
{
    if (!element || i < 0 || i >= element->children.size())
        return XMLNode();
    return XMLNode(root, element->children.at(i));
}

int XMLNode::nChildNode() const
{
    return element ? element->children.size() : 0;
}

const QString* XMLNode::getAttribute(const QString& name, int*) const
{
    if (!element)
        return nullptr;
    for (const auto& attribute : element->attributes)
        if (attribute.first == name)
            return &attribute.second;
    return nullptr;
}

QString xmltoa(const QString* value, const QString& defaultValue)
{
    return value ? *value : defaultValue;
}

char xmltob(const QString* value, char defaultValue)
{
    if (!value)
        return defaultValue;
    // The default is for a missing attribute only: an empty or unreadable text gives 0, while "
    // Yes " and "-2" give 1.
    const QString text = value->trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("yes") || text == QLatin1String("on"))
        return 1;
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok, 10);
    return ok && number != 0 ? 1 : 0;
}

int xmltoi(const QString* value, int defaultValue)
{
    if (!value)
        return defaultValue;
    bool ok = false;
    const int number = value->trimmed().toInt(&ok, 10);
    // Unlike xmltob, a present but unusable text such as "12px", or a number too large for int,
    // falls back to the default.
    return ok ? number : defaultValue;
}

QString ToXMLStringTool::toXML(const QString& value) const
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value)
    {
        // Each source character is looked at once, so the ampersand of an inserted entity is not
        // escaped again: a<b becomes a&lt;b.
        switch (c.unicode())
        {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        // A parser folds raw line breaks and tabs in attributes into blanks.
        case '\n': out += QLatin1String("&#10;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        case '\t': out += QLatin1String("&#9;"); break;
        default: out += c;
        }
    }
    return out;
}
