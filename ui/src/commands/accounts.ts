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

/** The product's own account, as the launcher shows it to the page. */
export interface FernwickAccount {
  id: string;
  nickname: string;
  email: string | null;
}
/** The address of a waiting product sign-in (`fernwick:sign_in_address`); `opened` says whether
 * the launcher handed it to a browser. */
export interface SignInAddress {
  url: string;
  opened: boolean;
}
export const FERNWICK_SIGN_IN_ADDRESS = "fernwick:sign_in_address";
/** Signs in to the product account through the browser; answers once the browser came back. */
export const fernwickLogin = () => call<FernwickAccount>("fernwick_login");
export const fernwickAccount = () => call<FernwickAccount | null>("fernwick_account");
