#include "app/core/type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace tavelin {

QString demangledTypeName(const std::type_info& info)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(info.name(), nullptr, nullptr, &status), std::free);
    QString full = QString::fromLatin1(status == 0 && name ? name.get() : info.name());
    // Keep the last component outside any template arguments.
    int depth = 0;
    int cut = -1;
    for (int i = 0; i < full.size(); ++i) {
        const QChar c = full.at(i);
        if (c == u'<') ++depth;
        else if (c == u'>') --depth;
        else if (depth == 0 && c == u':' && i + 1 < full.size() && full.at(i + 1) == u':') cut = i + 1;
    }
    return cut >= 0 ? full.mid(cut + 1) : full;
}

} // namespace tavelin
