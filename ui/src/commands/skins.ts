// The skin library, the product account's skin and heads through the launcher. Paths handed to
// these commands come only from the shell's file dialog.
import { call } from "../bridge/client";

export type SkinVariant = "classic" | "slim";

export interface SavedSkin {
  id: string;
  name: string;
  variant: SkinVariant;
  has_cape: boolean;
}

export interface SkinProfile {
  id: string;
  name: string;
  skin_url: string | null;
  model: string;
  cape_url: string | null;
}

export const savedSkins = () => call<SavedSkin[]>("get_saved_skins");
export const saveSkinFromFile = (name: string, variant: SkinVariant, filePath: string) => call<SavedSkin>("save_skin_from_file", { name, variant, filePath });
export const saveSkinFromUrl = (name: string, variant: SkinVariant, url: string) => call<SavedSkin>("save_skin_from_url", { name, variant, url });
export const updateSavedSkin = (id: string, name: string, variant: SkinVariant) => call<SavedSkin>("update_saved_skin", { id, name, variant });
export const duplicateSavedSkin = (id: string) => call<SavedSkin>("duplicate_saved_skin", { id });
export const replaceSavedSkin = (id: string, filePath: string) => call<null>("replace_saved_skin", { id, filePath });
export const setSavedSkinCape = (id: string, filePath: string) => call<null>("set_saved_skin_cape", { id, filePath });
export const clearSavedSkinCape = (id: string) => call<null>("clear_saved_skin_cape", { id });
export const deleteSavedSkin = (id: string) => call<null>("delete_saved_skin", { id });
export const readSavedSkin = (id: string) => call<Uint8Array>("read_saved_skin", { id });
export const readSavedSkinCape = (id: string) => call<Uint8Array>("read_saved_skin_cape", { id });

export const mySkin = () => call<SkinProfile | null>("get_my_skin");
export const uploadSkin = (path: string, model: SkinVariant) => call<SkinProfile>("upload_skin", { path, model });
export const resetSkin = () => call<SkinProfile>("reset_skin");
export const uploadCape = (path: string) => call<SkinProfile>("upload_cape", { path });
export const resetCape = () => call<SkinProfile>("reset_cape");
export const applySavedSkin = (skinId: string, model: SkinVariant) => call<{ profile: SkinProfile; cape_error: string | null }>("apply_saved_skin_to_fernwick", { skinId, model });
export const fetchTexture = (url: string) => call<Uint8Array>("fetch_texture", { url });
/** An account's 64×64 head, asked of the service its kind belongs to: the product's skin
 * service by uuid, the game's by the Microsoft account's name, and for an offline account the
 * product's skin service by its nickname. */
export const accountHead = (account: { type: string; unique_id: string; username: string }) =>
  account.type === "Fernwick"
    ? call<Uint8Array>("get_player_head", { uuid: account.unique_id })
    : account.type === "Microsoft"
      ? call<Uint8Array>("get_account_head", { uuid: account.unique_id, username: account.username })
      : call<Uint8Array>("get_head_by_name", { nickname: account.username });

/** A Microsoft account's skin and capes (the game's own services). */
export interface AccountTextures {
  skin_url: string | null;
  variant: SkinVariant;
  capes: { id: string; url: string; alias: string | null; active: boolean }[];
}

export const accountTextures = (uuid: string) => call<AccountTextures>("account_get_textures", { uuid });
export const accountUploadSkin = (uuid: string, filePath: string, variant: SkinVariant) => call<null>("account_upload_skin", { uuid, filePath, variant });
export const accountResetSkin = (uuid: string) => call<null>("account_reset_skin", { uuid });
export const accountSetCape = (uuid: string, capeId: string | null) => call<null>("account_set_cape", { uuid, capeId });
export const applySavedSkinToAccount = (uuid: string, skinId: string, variant: SkinVariant) => call<null>("apply_saved_skin", { uuid, skinId, variant });
