// Which library skins an account wears, told from what its skin service says it wears: the
// texture of its active skin and the model it is drawn with. The services know nothing of the
// library, so a library skin counts as worn when its picture is that texture, pixel for pixel,
// and its model is the account's. Pixels, not bytes: a service keeps an upload in a file of its
// own making. Every page that shows the account sees the same, whichever one put the skin on.
import { fetchTexture, readSavedSkin, type SavedSkin, type SkinVariant } from "../commands/skins";

/** The skin an account wears as its service answers it (no texture: the default skin). */
export interface AccountSkin {
  url: string | null;
  model: SkinVariant;
}

/** The model a service names, as the library names it. */
export const modelOf = (model: string | null | undefined): SkinVariant => (model === "slim" ? "slim" : "classic");

/** A PNG's size and its pixels as RGBA, or null when it is no picture. */
async function pixels(bytes: Uint8Array): Promise<{ width: number; height: number; data: Uint8ClampedArray } | null> {
  try {
    const picture = await createImageBitmap(new Blob([bytes as BlobPart], { type: "image/png" }), { premultiplyAlpha: "none", colorSpaceConversion: "none" });
    const canvas = document.createElement("canvas");
    canvas.width = picture.width;
    canvas.height = picture.height;
    const context = canvas.getContext("2d", { willReadFrequently: true });
    if (!context) return null;
    context.drawImage(picture, 0, 0);
    picture.close();
    return { width: canvas.width, height: canvas.height, data: context.getImageData(0, 0, canvas.width, canvas.height).data };
  } catch {
    return null;
  }
}

/** Whether two PNGs show the same picture. */
export async function samePicture(a: Uint8Array, b: Uint8Array): Promise<boolean> {
  const [first, second] = await Promise.all([pixels(a), pixels(b)]);
  if (!first || !second || first.width !== second.width || first.height !== second.height) return false;
  return first.data.every((value, index) => value === second.data[index]);
}

/** The ids of the library skins the account wears; none when it wears the default skin or its
 * texture cannot be read. */
export async function wornSkins(account: AccountSkin, skins: SavedSkin[]): Promise<Set<string>> {
  const worn = new Set<string>();
  const candidates = skins.filter((skin) => skin.variant === account.model);
  if (!account.url || candidates.length === 0) return worn;
  let texture: Uint8Array;
  try {
    texture = await fetchTexture(account.url);
  } catch {
    return worn;
  }
  await Promise.all(
    candidates.map(async (skin) => {
      const picture = await readSavedSkin(skin.id).catch(() => null);
      if (picture && (await samePicture(picture, texture))) worn.add(skin.id);
    }),
  );
  return worn;
}
