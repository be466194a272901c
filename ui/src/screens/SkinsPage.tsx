// The skin workshop: the library of saved skins (added from a file chosen in the file dialog or
// from a web address; renamed, switched between classic and slim, duplicated, replaced, given
// or rid of a cape, deleted), the chosen skin in 3D, and the product account's own skin
// (uploaded, reset, or replaced by a library skin). The library skin the account wears is marked
// and offers no «Надеть».
import { useCallback, useEffect, useId, useRef, useState, type ReactNode } from "react";
import { useT } from "../i18n/i18n";
import { useLauncher } from "../state/launcher";
import { useAction } from "../state/useAction";
import {
  accountHead,
  accountResetSkin,
  accountSetCape,
  accountTextures,
  accountUploadSkin,
  applySavedSkinToAccount,
  type AccountTextures,
  applySavedSkin,
  clearSavedSkinCape,
  deleteSavedSkin,
  duplicateSavedSkin,
  fetchTexture,
  mySkin,
  readSavedSkin,
  readSavedSkinCape,
  replaceSavedSkin,
  resetCape,
  resetSkin,
  savedSkins,
  saveSkinFromFile,
  saveSkinFromUrl,
  setSavedSkinCape,
  updateSavedSkin,
  uploadCape,
  uploadSkin,
  type SavedSkin,
  type SkinProfile,
  type SkinVariant,
} from "../commands/skins";
import { ErrorNotice, Field, StatusNotice, type Status } from "../components/Field";
import { ConfirmDialog } from "../components/ConfirmDialog";
import { isWebAddress } from "../opener";
import { SkinViewer } from "../skins/SkinViewer";
import { useBlobUrl } from "../state/useBlobUrl";
import { canPickFiles, pickPng } from "../skins/pickPng";
import { modelOf, wornSkins, type AccountSkin as ShownSkin } from "../skins/wornSkin";

function VariantPicker({ value, onChange }: { value: SkinVariant; onChange: (variant: SkinVariant) => void }) {
  const t = useT();
  return (
    <Field label={t("skins.model")}>
      <select value={value} onChange={(event) => onChange(event.target.value as SkinVariant)}>
        <option value="classic">{t("skins.classic")}</option>
        <option value="slim">{t("skins.slim")}</option>
      </select>
    </Field>
  );
}

function AddSkin({ onAdded, act }: { onAdded: (skin: SavedSkin) => void; act: (work: () => Promise<unknown>) => Promise<boolean> }) {
  const t = useT();
  const [name, setName] = useState("");
  const [variant, setVariant] = useState<SkinVariant>("classic");
  const [url, setUrl] = useState("");
  const fromFile = () =>
    act(async () => {
      const path = await pickPng(t("skins.pngFiles"));
      if (!path) return;
      onAdded(await saveSkinFromFile(name.trim(), variant, path));
      setName("");
    });
  const fromUrl = () =>
    act(async () => {
      onAdded(await saveSkinFromUrl(name.trim(), variant, url.trim()));
      setUrl("");
      setName("");
    });
  return (
    <div className="card stack skin-add">
      <h2>{t("skins.add")}</h2>
      <div className="row">
        <Field label={t("skins.name")}>
          <input value={name} maxLength={64} onChange={(event) => setName(event.target.value)} placeholder={t("skins.namePlaceholder")} />
        </Field>
        <VariantPicker value={variant} onChange={setVariant} />
      </div>
      {canPickFiles() ? (
        <div className="row">
          <button type="button" className="primary" onClick={() => void fromFile()}>
            {t("skins.fromFile")}
          </button>
        </div>
      ) : (
        <p className="muted">{t("skins.noFileDialog")}</p>
      )}
      <form
        className="row"
        onSubmit={(event) => {
          event.preventDefault();
          if (isWebAddress(url)) void fromUrl();
        }}
      >
        <Field label={t("skins.url")}>
          <input type="url" value={url} onChange={(event) => setUrl(event.target.value)} placeholder="https://" />
        </Field>
        <button type="submit" disabled={!isWebAddress(url)}>
          {t("skins.fromUrl")}
        </button>
      </form>
    </div>
  );
}

function LibraryItem({
  skin,
  selected,
  worn,
  onSelect,
  onChanged,
  onDelete,
  act,
  canApply,
}: {
  skin: SavedSkin;
  selected: boolean;
  /** The account wears this skin as it is. */
  worn: boolean;
  onSelect: () => void;
  onChanged: () => void;
  onDelete: () => void;
  act: (work: () => Promise<unknown>) => Promise<boolean>;
  /** What "wear it" does for the current account, or null when it has no skin of its own. */
  canApply: ((skin: SavedSkin) => Promise<Worn>) | null;
}) {
  const t = useT();
  const [editing, setEditing] = useState(false);
  const [name, setName] = useState(skin.name);
  const [variant, setVariant] = useState<SkinVariant>(skin.variant);
  const editButton = useRef<HTMLButtonElement>(null);
  const titleId = useId();
  const left = useRef(false);
  // What «Надеть» came to, beside the button it was asked from.
  const [wearStatus, setWearStatus] = useState<Status | null>(null);
  const wear = async (apply: (skin: SavedSkin) => Promise<Worn>) => {
    setWearStatus(null);
    try {
      const outcome = await apply(skin);
      setWearStatus(outcome.capeFailed ? { kind: "warning", text: t("skins.errorCapeFailed") } : { kind: "info", text: t("skins.worn", { name: skin.name }) });
    } catch (failure) {
      setWearStatus({ kind: "error", error: failure, fallback: "skins.wearFailed" });
    }
  };
  // An edit starts from the skin as it is; Cancel and Escape leave it unsaved. However it is left,
  // the focus goes back to Edit.
  const startEdit = () => {
    setName(skin.name);
    setVariant(skin.variant);
    setEditing(true);
  };
  const leaveEdit = () => {
    left.current = true;
    setEditing(false);
  };
  useEffect(() => {
    if (editing || !left.current) return;
    left.current = false;
    editButton.current?.focus();
  }, [editing]);
  const withFile = (work: (path: string) => Promise<unknown>) =>
    act(async () => {
      const path = await pickPng(t("skins.pngFiles"));
      if (path) await work(path);
      onChanged();
    });
  return (
    <li className={`list-item skin-item ${selected ? "selected" : ""}`} aria-labelledby={titleId}>
      <div className="list-main">
        <button type="button" id={titleId} className="link list-title" aria-pressed={selected} onClick={onSelect}>
          {skin.name}
        </button>
        <span className="list-description">
          {t(skin.variant === "slim" ? "skins.slim" : "skins.classic")}
          {skin.has_cape && ` · ${t("skins.withCape")}`}
        </span>
        {worn && (
          <span className="worn-mark" data-testid="worn-mark">
            {t("skins.wornMark")}
          </span>
        )}
        {editing && (
          <form
            className="row"
            onKeyDown={(event) => {
              if (event.key !== "Escape") return;
              event.stopPropagation();
              leaveEdit();
            }}
            onSubmit={(event) => {
              event.preventDefault();
              void act(async () => {
                await updateSavedSkin(skin.id, name.trim() || skin.name, variant);
                leaveEdit();
                onChanged();
              });
            }}
          >
            <Field label={t("skins.name")}>
              <input value={name} maxLength={64} onChange={(event) => setName(event.target.value)} />
            </Field>
            <VariantPicker value={variant} onChange={setVariant} />
            <button type="submit" className="primary">
              {t("common.save")}
            </button>
            <button type="button" onClick={leaveEdit}>
              {t("common.cancel")}
            </button>
          </form>
        )}
        <StatusNotice status={wearStatus} onClose={() => setWearStatus(null)} />
      </div>
      <div className="list-actions row">
        {!editing && (
          <button type="button" ref={editButton} onClick={startEdit}>
            {t("common.edit")}
          </button>
        )}
        <button type="button" onClick={() => void act(async () => (await duplicateSavedSkin(skin.id), onChanged()))}>
          {t("skins.duplicate")}
        </button>
        {canPickFiles() && (
          <>
            <button type="button" onClick={() => void withFile((path) => replaceSavedSkin(skin.id, path))}>
              {t("skins.replace")}
            </button>
            <button type="button" onClick={() => void withFile((path) => setSavedSkinCape(skin.id, path))}>
              {t("skins.setCape")}
            </button>
          </>
        )}
        {skin.has_cape && (
          <button type="button" onClick={() => void act(async () => (await clearSavedSkinCape(skin.id), onChanged()))}>
            {t("skins.clearCape")}
          </button>
        )}
        {canApply && (
          <button type="button" disabled={worn} onClick={() => void wear(canApply)}>
            {t("skins.apply")}
          </button>
        )}
        <button type="button" className="danger" onClick={onDelete}>
          {t("common.delete")}
        </button>
      </div>
    </li>
  );
}

/** How wearing a library skin went: the skin is on, its cape may not be. */
interface Worn {
  capeFailed: boolean;
}

/** What an account's card tells the page: the skin its service says it wears (null while that
 * is not known). */
interface AccountSkinWatch {
  onShown: (shown: ShownSkin | null) => void;
}

/** A Microsoft account's skin; `worn` counts the library skins put on it, each read back. */
function MicrosoftSkin({ uuid, worn, act, onShown }: { uuid: string; worn: number; act: (work: () => Promise<unknown>) => Promise<boolean> } & AccountSkinWatch) {
  const t = useT();
  const [textures, setTextures] = useState<AccountTextures | null>(null);
  const [variant, setVariant] = useState<SkinVariant>("classic");
  const reload = useCallback(
    () =>
      void accountTextures(uuid).then(
        (answer) => {
          setTextures(answer);
          setVariant(answer.variant);
        },
        () => setTextures(null),
      ),
    [uuid],
  );
  useEffect(reload, [reload, worn]);
  useEffect(() => onShown(textures ? { url: textures.skin_url, model: modelOf(textures.variant) } : null), [onShown, textures]);
  const skin = useBlobUrl(textures?.skin_url ? () => fetchTexture(textures.skin_url!) : null, textures?.skin_url ?? "");
  const active = textures?.capes.find((cape) => cape.active)?.id ?? "";
  const change = (work: () => Promise<unknown>) => act(async () => (await work(), reload()));
  return (
    <AccountSkinCard
      skin={skin}
      variant={variant}
      onVariant={setVariant}
      run={change}
      upload={(path) => accountUploadSkin(uuid, path, variant)}
      reset={() => accountResetSkin(uuid)}
    >
      {textures && textures.capes.length > 0 && (
        <Field label={t("skins.cape")}>
          <select value={active} onChange={(event) => void change(() => accountSetCape(uuid, event.target.value || null))}>
            <option value="">{t("skins.noCape")}</option>
            {textures.capes.map((cape) => (
              <option key={cape.id} value={cape.id}>
                {cape.alias ?? cape.id}
              </option>
            ))}
          </select>
        </Field>
      )}
    </AccountSkinCard>
  );
}

/** The product account's skin; `worn` is the record the service answered for the library skin
 * put on last, shown at once. */
function AccountSkin({ worn, act, onShown }: { worn: SkinProfile | null; act: (work: () => Promise<unknown>) => Promise<boolean> } & AccountSkinWatch) {
  const [profile, setProfile] = useState<SkinProfile | null>(null);
  const [variant, setVariant] = useState<SkinVariant>("classic");
  const reload = useCallback(() => void mySkin().then(setProfile, () => setProfile(null)), []);
  useEffect(reload, [reload]);
  useEffect(() => {
    if (worn) setProfile(worn);
  }, [worn]);
  useEffect(() => onShown(profile ? { url: profile.skin_url, model: modelOf(profile.model) } : null), [onShown, profile]);
  const skin = useBlobUrl(profile?.skin_url ? () => fetchTexture(profile.skin_url!) : null, profile?.skin_url ?? "");
  const cape = useBlobUrl(profile?.cape_url ? () => fetchTexture(profile.cape_url!) : null, profile?.cape_url ?? "");
  return (
    <AccountSkinCard
      skin={skin}
      variant={variant}
      onVariant={setVariant}
      run={act}
      upload={async (path) => setProfile(await uploadSkin(path, variant))}
      reset={async () => setProfile(await resetSkin())}
    >
      <AccountCape cape={cape} run={act} upload={async (path) => setProfile(await uploadCape(path))} reset={async () => setProfile(await resetCape())} />
    </AccountSkinCard>
  );
}

/** A PNG chosen in the file dialog and handed to `upload`; nothing where no dialog exists. */
function UploadPng({ label, run, upload }: { label: string; run: (work: () => Promise<unknown>) => Promise<unknown>; upload: (path: string) => Promise<unknown> }) {
  const t = useT();
  if (!canPickFiles()) return null;
  return (
    <button
      type="button"
      onClick={() =>
        void run(async () => {
          const path = await pickPng(t("skins.pngFiles"));
          if (path) await upload(path);
        })
      }
    >
      {label}
    </button>
  );
}

/** The product account's cape: its texture, a PNG from the file dialog, or none. */
function AccountCape({
  cape,
  run,
  upload,
  reset,
}: {
  cape: string | null;
  run: (work: () => Promise<unknown>) => Promise<unknown>;
  upload: (path: string) => Promise<unknown>;
  reset: () => Promise<unknown>;
}) {
  const t = useT();
  return (
    <div className="stack">
      <h3>{t("skins.cape")}</h3>
      {cape ? <img className="skin-texture" src={cape} alt={t("skins.accountCape")} /> : <p className="muted">{t("skins.noCape")}</p>}
      <div className="row">
        <UploadPng label={t("skins.uploadCape")} run={run} upload={upload} />
        {cape && (
          <button type="button" onClick={() => void run(reset)}>
            {t("skins.resetCape")}
          </button>
        )}
      </div>
    </div>
  );
}

/** An account's skin as its services hold it: the texture, the model to upload with, uploading a
 * PNG from the file dialog and going back to the default skin; `children` below. */
function AccountSkinCard({
  skin,
  variant,
  onVariant,
  run,
  upload,
  reset,
  children,
}: {
  skin: string | null;
  variant: SkinVariant;
  onVariant: (variant: SkinVariant) => void;
  run: (work: () => Promise<unknown>) => Promise<unknown>;
  upload: (path: string) => Promise<unknown>;
  reset: () => Promise<unknown>;
  children?: ReactNode;
}) {
  const t = useT();
  return (
    <div className="card stack">
      <h2>{t("skins.account")}</h2>
      {skin ? <img className="skin-texture" src={skin} alt={t("skins.accountTexture")} /> : <p className="muted">{t("skins.noAccountSkin")}</p>}
      <div className="row">
        <VariantPicker value={variant} onChange={onVariant} />
        <UploadPng label={t("skins.upload")} run={run} upload={upload} />
        <button type="button" onClick={() => void run(reset)}>
          {t("skins.reset")}
        </button>
      </div>
      {children}
    </div>
  );
}

export default function SkinsPage() {
  const t = useT();
  const { accounts, currentAccount } = useLauncher();
  const account = accounts.find((a) => a.unique_id === currentAccount);
  const productAccount = account?.type === "Fernwick";
  const microsoftAccount = account?.type === "Microsoft";
  const head = useBlobUrl(account ? () => accountHead(account) : null, account?.unique_id ?? "");
  const [wornProfile, setWornProfile] = useState<SkinProfile | null>(null);
  const [wornMicrosoft, setWornMicrosoft] = useState(0);
  const accountId = account?.unique_id ?? null;
  // The skin the account's card shows, as its service answered it.
  const [accountSkin, setAccountSkin] = useState<ShownSkin | null>(null);
  useEffect(() => setAccountSkin(null), [accountId]);
  const onShown = useCallback((shown: ShownSkin | null) => setAccountSkin(shown), []);
  const wear =
    productAccount && account
      ? async (skin: SavedSkin): Promise<Worn> => {
          const applied = await applySavedSkin(skin.id, skin.variant);
          setWornProfile(applied.profile);
          return { capeFailed: applied.cape_error !== null };
        }
      : microsoftAccount && account
        ? async (skin: SavedSkin): Promise<Worn> => {
            await applySavedSkinToAccount(account.unique_id, skin.id, skin.variant);
            setWornMicrosoft((count) => count + 1);
            return { capeFailed: false };
          }
        : null;
  const [skins, setSkins] = useState<SavedSkin[] | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const { error, setError, act } = useAction();
  const [deleting, setDeleting] = useState<SavedSkin | null>(null);
  const [version, setVersion] = useState(0);

  const reload = useCallback(async () => {
    try {
      const list = await savedSkins();
      setSkins(list);
      setVersion((v) => v + 1);
      setSelected((current) => (current && list.some((s) => s.id === current) ? current : (list[0]?.id ?? null)));
    } catch (failure) {
      setError(failure);
      setSkins((current) => current ?? []);
    }
  }, []);
  useEffect(() => void reload(), [reload]);

  // The library skins the account wears, told again whenever the account's skin or the library
  // (a picture or model changed) may have changed.
  const [worn, setWorn] = useState<Set<string>>(new Set());
  useEffect(() => {
    if (!accountSkin || !skins) {
      setWorn(new Set());
      return;
    }
    let live = true;
    void wornSkins(accountSkin, skins).then((found) => live && setWorn(found));
    return () => {
      live = false;
    };
  }, [accountSkin, skins, version]);


  const chosen = skins?.find((s) => s.id === selected) ?? null;
  const skinUrl = useBlobUrl(chosen ? () => readSavedSkin(chosen.id) : null, `${chosen?.id}-${version}`);
  const capeUrl = useBlobUrl(chosen?.has_cape ? () => readSavedSkinCape(chosen.id) : null, `${chosen?.id}-${chosen?.has_cape}-${version}`);

  return (
    <section className="page">
      <div className="row">
        {head && <img className="skin-head" src={head} alt={t("skins.head", { name: account?.username ?? "" })} width={32} height={32} />}
        <h1>{t("skins.title")}</h1>
      </div>
      <ErrorNotice error={error} fallback="skins.failed" onClose={() => setError(null)} />
      <div className="skins-layout">
        <div className="stack">
          <AddSkin
            act={act}
            onAdded={(skin) => {
              setSelected(skin.id);
              void reload();
            }}
          />
          <div className="card stack">
            <h2>{t("skins.library")}</h2>
            {skins === null ? (
              <p className="muted">{t("common.loading")}</p>
            ) : skins.length === 0 ? (
              <p className="empty muted">{t("skins.empty")}</p>
            ) : (
              <ul className="list" aria-label={t("skins.library")}>
                {skins.map((skin) => (
                  <LibraryItem
                    key={`${skin.id}-${skin.name}-${skin.variant}`}
                    skin={skin}
                    selected={skin.id === selected}
                    worn={worn.has(skin.id)}
                    onSelect={() => setSelected(skin.id)}
                    onChanged={() => void reload()}
                    onDelete={() => setDeleting(skin)}
                    act={act}
                    canApply={wear}
                  />
                ))}
              </ul>
            )}
          </div>
          {!wear && (
            <div className="card stack" data-testid="no-account-skin">
              <h2>{t("skins.account")}</h2>
              <p>{t(account?.type === "Free" ? "skins.offlineNoSkin" : "skins.noAccount")}</p>
              <a className="link" href="#/accounts">
                {t("skins.toAccounts")}
              </a>
            </div>
          )}
          {productAccount && <AccountSkin worn={wornProfile} act={act} onShown={onShown} />}
          {microsoftAccount && account && <MicrosoftSkin uuid={account.unique_id} worn={wornMicrosoft} act={act} onShown={onShown} />}
        </div>
        <div className="card stack skin-view-card">
          <h2>{t("skins.preview")}</h2>
          <SkinViewer
            skin={chosen ? skinUrl : null}
            cape={chosen?.has_cape ? capeUrl : null}
            variant={chosen?.variant ?? "classic"}
            label={chosen ? t("skins.viewerLabel", { name: chosen.name }) : t("skins.preview")}
            hidden={!chosen}
          />
          {skins !== null && !chosen && <p className="muted">{t("skins.nothingChosen")}</p>}
        </div>
      </div>
      {deleting && (
        <ConfirmDialog
          title={t("skins.deleteTitle")}
          text={t("skins.deleteText", { name: deleting.name })}
          confirmLabel={t("common.delete")}
          onCancel={() => setDeleting(null)}
          onConfirm={() => {
            const gone = deleting;
            setDeleting(null);
            void act(async () => {
              await deleteSavedSkin(gone.id);
              await reload();
            });
          }}
        />
      )}
    </section>
  );
}
