#include "app/ConfigurationFile.h"

#include "app/ConfigException.h"
#include "app/InputFile.h"
#include "app/ValueIterator.h"
#include "platform/FileReplacement.h"

#include <QDomElement>
#include <QFile>
#include <QTextStream>
#include <QXmlStreamReader>
#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <iostream>
#include <map>

namespace {

// The program's keys are a few levels deep; a limit keeps hostile files from exhausting the
// stack.
const int MAX_ELEMENT_DEPTH = 64;
const char* const NESTED_TOO_DEEPLY = "Configuration elements are nested too deeply.";
const int INDENT = 1;
// Far above the largest file the program saves (about 100 KB on the largest machines); a
// larger file is not one of its own and would cost minutes and gigabytes to read.
const qint64 MAX_FILE_SIZE = 4 * 1024 * 1024;
// A value quoted in an error is cut to this many characters.
const int QUOTED_VALUE_LENGTH = 80;

// Checked before the document is built, which takes time that grows with the square of the
// nesting depth. Stops quietly at a syntax error: the document parse reports it.
bool nestingWithinLimit(const QByteArray& content)
{
    QXmlStreamReader reader(content);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > MAX_ELEMENT_DEPTH + 1)
            return false;
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return true;
}

// Reads no more than limit bytes, whatever the file is: a pipe or a device has no size to
// check beforehand and may never end. False when a read failed.
bool readAtMost(InputFile& file, qint64 limit, QByteArray& content)
{
    const int chunk = 1 << 16;
    while (content.size() < limit) {
        const int wanted = static_cast<int>(std::min<qint64>(chunk, limit - content.size()));
        const int before = content.size();
        content.resize(before + wanted);
        const long got = file.read(content.data() + before, static_cast<std::size_t>(wanted));
        content.resize(before + static_cast<int>(std::max(got, 0L)));
        if (got < 0)
            return false;
        if (got == 0)
            break;
    }
    return true;
}

std::string failure(const char* what, const QString& fileName, const InputFile& file)
{
    return std::string(what) + ' ' + fileName.toStdString() + ": " + file.errorText();
}

void printFileFailure(const char* what, const QString& fileName, const std::string& reason)
{
    std::cout << what << fileName.toStdString() << ": " << reason << std::endl;
}

QString saveFailure(const QString& fileName, const std::string& reason)
{
    return QStringLiteral("Could not save configuration to ") + fileName + QStringLiteral(": ")
           + QString::fromStdString(reason);
}

std::string tooLarge(const QString& fileName, const std::string& size)
{
    return "Configuration file is too large: " + fileName.toStdString() + " holds " + size
           + " bytes; a configuration file holds at most " + std::to_string(MAX_FILE_SIZE) + ".";
}

void printConfigException(const char* text)
{
    std::cout << "Config exception: " << text << std::endl;
}

} // namespace

ConfigurationFile::ConfigurationFile() = default;

ConfigurationFile::~ConfigurationFile() = default;

bool ConfigurationFile::save(const QString& fileName)
{
    document_ = QDomDocument();
    errorText_.clear();
    try {
        writeElement(Configuration::instance().rootIterator(), document_);
    } catch (const std::exception& e) {
        // A value whose type differs from its key's type has no text form; better no file
        // than a file that cannot be loaded.
        printConfigException(e.what());
        errorText_ = saveFailure(fileName, e.what());
        return false;
    }

    QByteArray content;
    QTextStream stream(&content, QIODevice::WriteOnly);
    stream.setCodec("UTF-8");
    document_.save(stream, INDENT);
    stream.flush();
    // Replaces the earlier file only once all of it is on the disk: a disk that fills
    // keeps the earlier file whole.
    FileReplacement file(QFile::encodeName(fileName).toStdString());
    if (!file.isOpen()) {
        printFileFailure("Could not open file ", fileName, file.failure());
        errorText_ = saveFailure(fileName, file.failure());
        return false;
    }
    file.write(content.constData(), static_cast<std::size_t>(content.size()));
    if (!file.commit()) {
        printFileFailure("Could not write file ", fileName, file.failure());
        errorText_ = saveFailure(fileName, file.failure());
        return false;
    }
    return true;
}

void ConfigurationFile::writeElement(const ValueIterator& element, QDomNode& parent)
{
    QDomElement node = document_.createElement(QString::fromStdString(element.name()));
    parent.appendChild(node);
    for (ChildIterator key = element.childrenBegin(); key != element.childrenEnd(); ++key)
        for (ValueIterator value = key.valuesBegin(); value != key.valuesEnd(); ++value)
            writeElement(value, node);
    if (element.hasValue())
        node.appendChild(document_.createTextNode(QString::fromStdString(element.getString())));
}

bool ConfigurationFile::load(const QString& fileName, bool commit)
{
    errorText_.clear();
    contentRefused_ = false;
    // Never waits in the open: a pipe nobody writes to is refused as a file that cannot be opened.
    InputFile file(QFile::encodeName(fileName).toStdString());
    if (!file.isOpen())
        return unread(failure("Could not open file", fileName, file));
    if (file.size() > MAX_FILE_SIZE)
        return unread(tooLarge(fileName, std::to_string(file.size())));
    QByteArray content;
    if (!readAtMost(file, MAX_FILE_SIZE + 1, content))
        return unread(failure("Could not read file", fileName, file));
    if (content.size() > MAX_FILE_SIZE)
        return unread(tooLarge(fileName, "more than " + std::to_string(MAX_FILE_SIZE)));
    if (!nestingWithinLimit(content))
        return refused(NESTED_TOO_DEEPLY);
    // The stream reader builds the document without recursion.
    QXmlStreamReader reader(content);
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(&reader, true, &message, &line, &column)) {
        const std::string error = "XML Loading Error (line: " + std::to_string(line) + " column: "
                                  + std::to_string(column) + "): " + message.toStdString();
        std::cout << error << std::endl;
        errorText_ = QString::fromStdString(error);
        contentRefused_ = true;
        return false;
    }

    Configuration& config = Configuration::instance();
    Configuration::Array tree = config.copyTreeForLoad();
    const QDomElement root = document.documentElement();
    try {
        readRoot(root, tree);
    } catch (const ConfigException& e) {
        return refused(e.what());
    } catch (const boost::bad_lexical_cast& e) {
        return refused(e.what());
    }

    document_ = document;
    rootTag_ = root.tagName().toStdString();
    config.swapTree(tree);
    if (treeBeforeLoad_.empty())
        treeBeforeLoad_ = std::move(tree);
    if (commit)
        this->commit();
    return true;
}

bool ConfigurationFile::unread(const std::string& reason)
{
    std::cout << reason << std::endl;
    errorText_ = QString::fromStdString(reason);
    return false;
}

bool ConfigurationFile::refused(const char* reason)
{
    printConfigException(reason);
    errorText_ = QString::fromUtf8(reason);
    contentRefused_ = true;
    return false;
}

void ConfigurationFile::readRoot(const QDomElement& root, Configuration::Array& tree)
{
    ValueIterator target = Configuration::instance().rootIterator(tree);
    const std::string text = readChildren(root, target, 0);
    if (text.empty())
        return;
    if (!target.hasConverter())
        throw ConfigException("The file holds text outside any key.");
    target.setTempString(text);
}

// Reads the child elements into target, numbering them per tag name, and returns the
// element's own text.
std::string ConfigurationFile::readChildren(const QDomElement& element, ValueIterator& target,
                                            int depth)
{
    std::map<QString, unsigned int> numbers;
    std::string text;
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isElement()) {
            const QDomElement child = node.toElement();
            readElement(child, numbers[child.tagName()]++, target, depth + 1);
        } else if (node.isText()) {
            text += node.nodeValue().toStdString();
        }
    }
    return text;
}

void ConfigurationFile::readElement(const QDomElement& element, unsigned int number,
                                    ValueIterator& parent, int depth)
{
    if (depth > MAX_ELEMENT_DEPTH)
        throw ConfigException(NESTED_TOO_DEEPLY);
    const std::string name = element.tagName().toStdString();
    ValueIterator target = number >= parent.childSize(name) ? parent.appendChild(name)
                                                             : parent.child(name, number);
    const std::string text = readChildren(element, target, depth);
    if (text.empty())
        return;
    // A key the tree has no type for is one this machine's configuration lacks: another
    // family's key, a misspelt one, or a CPU beyond this machine's.
    if (!target.hasConverter())
        throw ConfigException("Key " + name + (number > 0 ? " number " + std::to_string(number + 1) : std::string())
                              + " is not one this machine's configuration holds.");
    try {
        target.setTempString(text);
    } catch (const boost::bad_lexical_cast&) {
        const QString value = QString::fromStdString(text);
        const QString quoted = value.size() > QUOTED_VALUE_LENGTH ? value.left(QUOTED_VALUE_LENGTH) + "..." : value;
        throw ConfigException("Key " + name + " cannot take the value \"" + quoted.toStdString() + "\".");
    }
}

void ConfigurationFile::commit()
{
    Configuration& config = Configuration::instance();
    config.commit();
    if (!rootTag_.empty())
        config.setRootName(rootTag_);
    treeBeforeLoad_.clear();
}

void ConfigurationFile::rollback()
{
    Configuration& config = Configuration::instance();
    if (treeBeforeLoad_.empty()) {
        config.rollback();
        return;
    }
    config.swapTree(treeBeforeLoad_);
    treeBeforeLoad_.clear();
}
