/*
 * Keeps the process's table of remotable types and the bracketed setting texts attached to record
 * fields. Registration fills a list in registration order plus an index by C++ type, and lookups
 * by XML name scan the list so that the earliest match wins. A record type has to be registered
 * before the texts of its fields. Those texts are stored as given and parsed at each lookup, so a
 * malformed one shows up there as an absent setting.
 */
#include "soap/TypeRegistry.h"

namespace erp::soap {

// Walks the text once with `pos`, one key="value" pair per round. Only spaces count as blanks, and
// a value runs to the next quote, with no escapes. For `[A="x", B=""]` the result is A with x and
// B with an empty value. An error at any point discards the pairs already read; `[A="x",]` fails
// because the last round takes `]` as a key and finds no `=`.
std::vector<std::pair<std::string, std::string>> parseExternalText(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> settings;
    std::size_t pos = 0;
    const auto skipBlanks = [&] {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
    };
    skipBlanks();
    if (pos >= text.size() || text[pos] != '[')
        return {};
    ++pos;
    for (;;) {
        skipBlanks();
        const std::size_t keyStart = pos;
        while (pos < text.size() && text[pos] != '=' && text[pos] != ' ')
            ++pos;
        std::string key(text.substr(keyStart, pos - keyStart));
        skipBlanks();
        if (key.empty() || pos >= text.size() || text[pos] != '=')
            return {};
        ++pos;
        skipBlanks();
        if (pos >= text.size() || text[pos] != '"')
            return {};
        const std::size_t valueStart = ++pos;
        while (pos < text.size() && text[pos] != '"')
            ++pos;
        if (pos >= text.size())
            return {};
        settings.emplace_back(std::move(key),
                              std::string(text.substr(valueStart, pos - valueStart)));
        ++pos;
        skipBlanks();
        if (pos < text.size() && text[pos] == ',') {
            ++pos;
            continue;
        }
        if (pos < text.size() && text[pos] == ']') {
            ++pos;
            skipBlanks();
            return pos == text.size() ? settings : decltype(settings){};
        }
        return {};
    }
}

// With a repeated key the first value wins.
std::optional<std::string> externalSetting(std::string_view text, std::string_view key)
{
    for (auto &[k, v] : parseExternalText(text))
        if (k == key)
            return v;
    return std::nullopt;
}

RemotableTypeRegistry::RemotableTypeRegistry() = default;
RemotableTypeRegistry::~RemotableTypeRegistry() = default;

RemotableTypeRegistry &RemotableTypeRegistry::instance()
{
    // Constructed on first use, so code registering during static initialization finds it ready
    // whatever the order of the units.
    static RemotableTypeRegistry registry;
    return registry;
}

void RemotableTypeRegistry::add(TypeEntry entry)
{
    std::lock_guard lock(m_mutex);
    if (m_byType.count(entry.type))
        return;
    // Each entry has its own allocation, so the pointers in the index and those handed out by the
    // lookups survive growth of the vector. The key is read from the stored entry because the
    // parameter has been moved from.
    m_entries.push_back(std::make_unique<TypeEntry>(std::move(entry)));
    m_byType.emplace(m_entries.back()->type, m_entries.back().get());
}

void RemotableTypeRegistry::addExternalPropName(std::type_index record,
                                                std::string_view field,
                                                std::string_view text)
{
    std::lock_guard lock(m_mutex);
    // Looks in the index directly: find() would lock the same non-recursive mutex again. The
    // emplace below keeps the first text given for a field.
    if (!m_byType.count(record))
        return;
    m_externalProps.emplace(std::pair(record, std::string(field)), std::string(text));
}

const TypeEntry *RemotableTypeRegistry::find(std::type_index type) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_byType.find(type);
    return it == m_byType.end() ? nullptr : it->second;
}

const TypeEntry *RemotableTypeRegistry::find(std::string_view ns, std::string_view xmlName) const
{
    std::lock_guard lock(m_mutex);
    for (const auto &entry : m_entries)
        if (entry->ns == ns && entry->xmlName == xmlName)
            return entry.get();
    return nullptr;
}

const TypeEntry *RemotableTypeRegistry::findByXmlName(std::string_view xmlName) const
{
    std::lock_guard lock(m_mutex);
    for (const auto &entry : m_entries)
        if (entry->xmlName == xmlName)
            return entry.get();
    return nullptr;
}

std::optional<std::string> RemotableTypeRegistry::externalProp(std::type_index record,
                                                               std::string_view field,
                                                               std::string_view key) const
{
    // The text is copied under the lock and parsed after its release, which keeps the parsing out
    // of other threads' way.
    std::string text;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_externalProps.find(std::pair(record, std::string(field)));
        if (it == m_externalProps.end())
            return std::nullopt;
        text = it->second;
    }
    return externalSetting(text, key);
}

std::size_t RemotableTypeRegistry::typeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

std::size_t RemotableTypeRegistry::externalPropCount() const
{
    std::lock_guard lock(m_mutex);
    return m_externalProps.size();
}

} // namespace erp::soap
