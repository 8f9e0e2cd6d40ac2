// probe.cpp - one include, compiled as a source of the subsystem a layering probe names.
#include ZORV_PROBE_HEADER
