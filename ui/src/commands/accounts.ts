// The accounts' commands: the list, the current account, free accounts and the Microsoft
// sign-in. Screens call these, never `call` with a name.
import { call } from "../bridge/client";
import type { Account } from "../state/types";

export const getAllAccounts = () => call<Account[]>("get_all_accounts");
export const getCurrentProfile = () => call<Account | null>("get_current_profile");
export const setCurrentProfile = (profile: string) => call<void>("set_current_profile", { profile });
export const addFreeAccount = (name: string) => call<Account>("add_free_account", { name });
export const renameFreeAccount = (args: { uuid: string; newName: string }) => call<void>("rename_free_account", args);
export const removeAccount = (uuid: string) => call<void>("remove_account", { uuid });
/** The address the browser signs in at. */
export const getMicrosoftOauthUrl = () => call<string>("get_microsoft_oauth_url");
