// A calendar that uses every field, every pattern type and end kind, exceptions, a removed
// occurrence, custom properties and icons, schedules and options that are not the defaults.
#pragma once
#include "CalendarXml.h"

#include <string>

cal::CalendarEvent event_at(cal::Minutes start, cal::Minutes end, std::string subject);
cal::CalendarDocument full_calendar();
