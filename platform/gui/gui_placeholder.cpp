// The visual stand-ins are added here unit by unit as their first users need them.
namespace kestrum_platform_gui {}
