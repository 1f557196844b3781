// The handlers of the four services. Each method turns one RPC into one call of the PD API, keeping
// every number's bits. They hold no state, so all connection threads share them.
#pragma once

#include <memory>

#include "conn_mgr.h"
#include "devport_mgr.h"
#include "mc.h"
#include "tarpon.h"

std::shared_ptr<p4_pd_rpc::tarponIf> make_tarpon_handler();
std::shared_ptr<conn_mgr_pd_rpc::conn_mgrIf> make_conn_mgr_handler();
std::shared_ptr<devport_mgr_pd_rpc::devport_mgrIf> make_devport_mgr_handler();
std::shared_ptr<mc_pd_rpc::mcIf> make_mc_handler();
