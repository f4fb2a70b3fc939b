#include "app/content/decoding/json_list_reply.h"

#include <boost/json/basic_parser_impl.hpp>

#include <string_view>

namespace tavelin {
namespace {

using boost::system::error_code;

std::size_t skipBlanks(std::string_view text, std::size_t at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
    return at;
}

// A parser that builds nothing: the verdict a whole parse would give on a
// reply that was read in pieces and found broken.
struct SyntaxOnly {
    static constexpr std::size_t max_object_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_array_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_key_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_string_size = static_cast<std::size_t>(-1);
    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }
    bool on_object_begin(error_code&) { return true; }
    bool on_object_end(std::size_t, error_code&) { return true; }
    bool on_array_begin(error_code&) { return true; }
    bool on_array_end(std::size_t, error_code&) { return true; }
    bool on_key_part(json::string_view, std::size_t, error_code&) { return true; }
    bool on_key(json::string_view, std::size_t, error_code&) { return true; }
    bool on_string_part(json::string_view, std::size_t, error_code&) { return true; }
    bool on_string(json::string_view, std::size_t, error_code&) { return true; }
    bool on_number_part(json::string_view, error_code&) { return true; }
    bool on_int64(std::int64_t, json::string_view, error_code&) { return true; }
    bool on_uint64(std::uint64_t, json::string_view, error_code&) { return true; }
    bool on_double(double, json::string_view, error_code&) { return true; }
    bool on_bool(bool, error_code&) { return true; }
    bool on_null(error_code&) { return true; }
    bool on_comment_part(json::string_view, error_code&) { return true; }
    bool on_comment(json::string_view, error_code&) { return true; }
};

std::optional<error_code> syntaxError(std::string_view text)
{
    json::basic_parser<SyntaxOnly> parser(json::parse_options{});
    error_code error;
    const std::size_t used = parser.write_some(false, text.data(), text.size(), error);
    if (!error && used < text.size()) error = json::error::extra_data;
    if (error) return error;
    return std::nullopt;
}

// The list whose "[" is just before `at`, item by item; none when the text
// is not such a list.
std::optional<JsonObjectListReply> readList(std::string_view text, std::size_t at, const std::function<bool(const json::object&)>& wanted)
{
    // The wanted objects and the items that are neither objects nor null
    // (remarked below), copied into one document; the remarks point into it.
    json::storage_ptr storage = json::make_shared_resource<json::monotonic_resource>();
    json::array parts(storage);
    parts.emplace_back(json::array(storage));
    parts.emplace_back(json::array(storage));
    const auto document = std::make_shared<json::value>(std::move(parts));
    json::array& objects = document->get_array()[0].get_array();
    json::array& others = document->get_array()[1].get_array();
    std::vector<std::size_t> objectPlaces;
    std::vector<std::size_t> otherPlaces;

    // An item lies one level below the document, whose depth a whole parse limits.
    json::parse_options options;
    --options.max_depth;
    json::parser parser(json::storage_ptr(), options);
    alignas(std::max_align_t) unsigned char scratch[4096];
    at = skipBlanks(text, at);
    for (std::size_t index = 0; at < text.size() && text[at] != ']'; ++index) {
        // Each item lives in scratch memory until it is looked at.
        json::monotonic_resource itemMemory(scratch, sizeof scratch);
        parser.reset(&itemMemory);
        error_code error;
        const std::size_t used = parser.write_some(text.data() + at, text.size() - at, error);
        if (error) return std::nullopt;
        const json::value item = parser.release();
        if (item.is_object()) {
            if (wanted(item.get_object())) {
                objects.push_back(item);
                objectPlaces.push_back(index);
            }
        } else if (!item.is_null() && static_cast<qsizetype>(others.size()) < JsonDecodeContext::kMaxRemarks) {
            others.push_back(item);
            otherPlaces.push_back(index);
        }
        at = skipBlanks(text, at + used);
        if (at >= text.size()) return std::nullopt;
        if (text[at] == ']') break;
        if (text[at] != ',') return std::nullopt;
        // After a comma an item must follow: "]" fails its parse.
        at = skipBlanks(text, at + 1);
        if (at < text.size() && text[at] == ']') return std::nullopt;
    }
    if (at >= text.size() || skipBlanks(text, at + 1) != text.size()) return std::nullopt;

    JsonObjectListReply reply{JsonDecodeContext(JsonDecodeOptions{}, document), {}};
    // The list reader remarks on the items that are no objects before any
    // object is read.
    for (std::size_t i = 0; i < others.size(); ++i) reportNotAnObject(reply.context, JsonPath::root().index(otherPlaces[i]), others[i]);
    reply.items.reserve(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) reply.items.push_back({&objects[i].get_object(), objectPlaces[i]});
    return reply;
}

} // namespace

JsonObjectListReply readObjectListReply(QByteArrayView payload, const std::function<bool(const json::object&)>& wanted)
{
    const std::string_view text(payload.data(), static_cast<std::size_t>(payload.size()));
    const std::size_t first = skipBlanks(text, 0);
    if (first < text.size() && text[first] == '[') {
        if (std::optional<JsonObjectListReply> list = readList(text, first + 1, wanted)) return std::move(*list);
        // Not a list after all: without building the list, the verdict a
        // whole parse gives.
        if (const std::optional<error_code> error = syntaxError(text)) {
            JsonObjectListReply broken{JsonDecodeContext(), {}};
            broken.context.append(invalidJsonRemark(payload, *error));
            return broken;
        }
    }
    ParsedJsonDocument parsed = parseJsonDocument(payload);
    JsonObjectListReply reply{JsonDecodeContext(JsonDecodeOptions{}, parsed.root), {}};
    if (parsed.failure) reply.context.append(std::move(*parsed.failure));
    reply.items = readObjectList(*parsed.root, reply.context, JsonPath::root());
    std::erase_if(reply.items, [&wanted](const JsonObjectItem& item) { return !wanted(*item.object); });
    return reply;
}

} // namespace tavelin
