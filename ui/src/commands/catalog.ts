// The server catalogue through the launcher, and adding one of its servers to an installation's
// server list.
import { call } from "../bridge/client";

export interface RawServerPage {
  content: unknown[];
  page: unknown;
}

export const serversCatalog = (page: number, size: number) => call<RawServerPage>("servers_catalog", { page, size });
export const serverDetails = (id: string) => call<unknown>("server_details", { id });
export const serverRules = (id: string) => call<unknown[]>("server_rules", { id });
export const addServerToList = (installation: string, address: string, name: string) => call<null>("add_server_to_list", { installation, address, name });
