#pragma once

#include "app/Configuration.h"

#include <QDomDocument>
#include <QString>

#include <string>

class QDomElement;
class QDomNode;

// Saves the committed configuration tree as XML (".vnx") and loads such a file into the
// pending copies, for the caller to commit or roll back. Made for one save, or for one load
// and its commit or rollback. Messages go to standard output.
class ConfigurationFile
{
public:
    ConfigurationFile();
    ~ConfigurationFile();

    ConfigurationFile(const ConfigurationFile&) = delete;
    ConfigurationFile& operator=(const ConfigurationFile&) = delete;

    // True when the whole file was written; otherwise errorText() says why.
    bool save(const QString& fileName);
    // Why the last save or load failed.
    const QString& errorText() const { return errorText_; }
    // True when the file was accepted. A refused file leaves the tree exactly as it was;
    // errorText() says why, and contentRefused() whether the file was read and its content
    // refused rather than not read at all.
    bool load(const QString& fileName, bool commit);
    bool contentRefused() const { return contentRefused_; }
    void commit();
    // After an accepted load: puts back the tree as it was before the load, keys and
    // elements that the file added included.
    void rollback();

private:
    void writeElement(const ValueIterator& element, QDomNode& parent);
    std::string readChildren(const QDomElement& element, ValueIterator& target, int depth);
    void readElement(const QDomElement& element, unsigned int number, ValueIterator& parent,
                     int depth);
    void readRoot(const QDomElement& root, Configuration::Array& tree);
    // A failed load: the reason printed and kept; false.
    bool unread(const std::string& reason);
    bool refused(const char* reason);

    QDomDocument document_;
    std::string rootTag_;
    Configuration::Array treeBeforeLoad_;
    QString errorText_;
    bool contentRefused_ = false;
};
