// A tags header whose slope-end tag is misspelt: check_tags.py must name it.
namespace Tags {
inline constexpr const char* kSlopeEnd = "hetdocc";
}  // namespace Tags
