#pragma once

#include <QString>

#include <typeinfo>

namespace tavelin {

// The readable name of a type without its namespaces ("XtreamClient"), used as
// a log tag.
QString demangledTypeName(const std::type_info& info);

template <class T>
QString typeNameOf()
{
    return demangledTypeName(typeid(T));
}

} // namespace tavelin
