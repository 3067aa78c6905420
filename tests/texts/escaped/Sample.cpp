// A source that spells a text as escaped bytes, for the check to find.
constexpr char kEscaped[] = "\x83" "A";
