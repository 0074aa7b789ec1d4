#pragma once

// Fills the two plug-in registries once at start-up: every format (all) and
// the formats the export dialog offers (exports), each in its fixed order.
// configFile is the path of "config.txt" (the configuration folder's copy):
// the 2D, isometric and mesh plug-ins read their section of it each time a
// row makes one, so an edited file counts from the next export on. A missing
// file leaves their defaults.

#include <string>

class QD_PluginRegistry;

void RegisterPlugins(QD_PluginRegistry& all, QD_PluginRegistry& exports, const std::string& configFile);
