// The driving part of PlayerHandler: seating, the vehicle step over the ground, leaving, and a
// visitor's driving through the host until the vehicle is handed over.
#include "engine/audio/AudioSource.h"
#include "engine/core/Device.h"
#include "engine/math/Mathf.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"
#include "engine/physics/Physics.h"
#include "player/DrivableVehicle.h"
#include "player/PlayerAbilities.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"
#include "player/PlayerMovement.h"
#include "session/Session.h"

namespace bramble {

namespace {

// A vector of length 0.00001 or less gives the zero vector instead of a division by almost
// nothing. VehicleMovement counts on this: it tests its blended ground normal for zero and puts up
// in its place.
Vector3 Normalised(Vector3 v) {
    float length = v.Magnitude();
    return length > 0.00001f ? v / length : Vector3{};
}

// The vehicle a driven body belongs to: on the body's object, or above it (a wheel car's seat).
DrivableVehicle* VehicleOf(GameObject* object) {
    // The search starts at the object itself and climbs parent by parent, so the nearest vehicle
    // wins. A null object gives a null start, the loop never runs and the result is null. The cast
    // goes through Component because a vehicle can be any component class that is also a
    // DrivableVehicle.
    for (Transform* t = object ? &object->transform() : nullptr; t; t = t->Parent())
        for (Component* c : t->gameObject().GetComponents<Component>())
            if (auto* v = dynamic_cast<DrivableVehicle*>(c)) return v;
    return nullptr;
}

bool Multiplayer(Device& device) {
    return Session::Of(device).IsMultiplayer();
}

} // namespace

// The raw pointer serves for comparing which material is on the renderer, and it is null without a
// renderer.
Material* PlayerHandler::RendererMaterial() const {
    return playerrenderer ? playerrenderer->GetMaterial().get() : nullptr;
}

// Worked out afresh from vehicleController, so it is null whenever the player has no seat on this
// device.
DrivableVehicle* PlayerHandler::SeatedVehicle() const {
    return vehicleController ? VehicleOf(&vehicleController->gameObject()) : nullptr;
}

// The one place that seats a player. DriveVehicle calls it directly in a single-player game and on
// the host; for a visitor it runs on the host in RequestDriveVehicleServerRpc and then on the
// clients in UpdateVehicleDriveClientRpc. LocalExitVehicle undoes it.
void PlayerHandler::SeatIn(CharacterController& car) {
    if (characterController) characterController->SetEnabled(false);
    if (playerrenderer && PlayerMaterials.size() > 1 && PlayerMaterials[1]) {
        // Slot 1 is the look while seated and slot 0 the look to return to. DriveVehicle may have
        // put slot 1 on already; saving it then would overwrite slot 0 with the seated look, and
        // RestoreLook could not bring the old one back.
        if (RendererMaterial() != PlayerMaterials[1].get()) PlayerMaterials[0] = playerrenderer->GetMaterial();
        playerrenderer->SetMaterial(PlayerMaterials[1]);
    }
    vehicleController = &car;
    transform().SetParent(&car.transform(), false);
    transform().SetLocalPosition({0, 0, kSeatForward});
    transform().SetLocalRotation(Quaternion::Identity());
    // The network carries a parent only between network objects: seated on a part of the vehicle
    // (a wheel car's seat), the player hangs under the vehicle itself at the same place, or every
    // other device would put it back at the root, where the drive began.
    if (Multiplayer(device()) && !car.GetComponent<NetworkObject>())
        if (auto* vehicle = car.GetComponentInParent<NetworkObject>()) transform().SetParent(&vehicle->transform(), true);
}

// Leaving passes through here more than once, from ExitVehicle, LocalExitVehicle and
// UpdateExitVehicleClientRpc. Slot 0 is only read, so a repeat changes nothing.
void PlayerHandler::RestoreLook() {
    if (playerrenderer && !PlayerMaterials.empty() && PlayerMaterials[0])
        playerrenderer->SetMaterial(PlayerMaterials[0]);
}

// Changes look, buttons, flag and speed on this device at once, then seats the player. Without a
// network the seat follows directly, and so it does on the host. A visitor only asks: IsDriving is
// then true while vehicleController stays null, until UpdateVehicleDriveClientRpc seats it or
// RefuseDriveVehicleClientRpc takes the changes back.
void PlayerHandler::DriveVehicle(CharacterController* vehicleCharacterController, Component* vehicle) {
    // Kept so that LocalExitVehicle can tell this same vehicle that its driver has left.
    lastvehicle = vehicle;
    bool network = Multiplayer(device());
    if (playerrenderer && PlayerMaterials.size() > 1 && PlayerMaterials[1]) {
        // Saved before the seated look goes on. SeatIn comes later and finds slot 1 on the
        // renderer, so it would be too late to save there.
        if (network && RendererMaterial() != PlayerMaterials[1].get())
            PlayerMaterials[0] = playerrenderer->GetMaterial();
        playerrenderer->SetMaterial(PlayerMaterials[1]);
    }
    // LocalExitVehicle shows them again if ability time is left.
    if (auto* abilities = GetComponent<PlayerAbilities>()) abilities->ShowLazerEyes(false);
    if (PlayerHand* hand = Hand()) hand->ShowDrivingExit(true);
    IsDriving = true;
    // A speed of 100 marks a running speed ability and is left alone. DrivingTick multiplies the
    // wish direction by this value, so a vehicle is driven with 20 normally and with 100 under the
    // ability.
    if (PlayerMovement* walk = Movement(); walk && walk->MovementSpeed != PlayerAbilities::kSpeedAbility)
        walk->MovementSpeed = PlayerAbilities::kDriveSpeed;
    if (!vehicleCharacterController) return;
    if (!network) {
        SeatIn(*vehicleCharacterController);
        return;
    }
    NetworkObject* identity = vehicleCharacterController->GetComponentInParent<NetworkObject>();
    if (!IsHost()) {
        // The id is how the host finds the vehicle, and it is sent only for a spawned object.
        if (identity && identity->IsSpawned()) requestDriveVehicleServerRpc(identity->NetworkObjectId());
        return;
    }
    SeatIn(*vehicleCharacterController);
    if (identity && identity->IsSpawned()) identity->ChangeOwnership(0);
}

// Runs on the host for a visitor's player copy. An id that finds no object, no vehicle or no
// driven body ends the request without an answer.
void PlayerHandler::RequestDriveVehicleServerRpc(uint64_t vehicleNetworkObjectId) {
    NetworkManager* manager = GetNetworkManager();
    NetworkObject* identity = manager ? manager->FindSpawnedObject(vehicleNetworkObjectId) : nullptr;
    if (!identity) return;
    DrivableVehicle* vehicle = VehicleOf(&identity->gameObject());
    CharacterController* car = vehicle ? vehicle->DrivenBody() : nullptr;
    if (!car) return;
    // Two players pressed at once: the first request the host reads wins.
    if (vehicle->IsBeingDrivenHere()) {
        device().GetLog().Info("drive request for a vehicle someone already drives refused");
        refuseDriveVehicleClientRpc(vehicleNetworkObjectId);
        return;
    }
    SeatIn(*car);
    // The vehicle goes to the client that owns this player. From then on that device passes the
    // owner test in DrivingTick and moves the vehicle itself instead of sending its input here.
    identity->ChangeOwnership(OwnerClientId());
    vehicle->SetPromptShown(false);
    updateVehicleDriveClientRpc(vehicleNetworkObjectId);
}

// Repeats the host's seating on the receiving device. A vehicle that cannot be found there leaves
// the player as it is.
void PlayerHandler::UpdateVehicleDriveClientRpc(uint64_t vehicleNetworkObjectId) {
    NetworkManager* manager = GetNetworkManager();
    NetworkObject* identity = manager ? manager->FindSpawnedObject(vehicleNetworkObjectId) : nullptr;
    DrivableVehicle* vehicle = identity ? VehicleOf(&identity->gameObject()) : nullptr;
    if (CharacterController* car = vehicle ? vehicle->DrivenBody() : nullptr) SeatIn(*car);
}

void PlayerHandler::RefuseDriveVehicleClientRpc(uint64_t vehicleNetworkObjectId) {
    // Only the device that is still waiting may act: it owns this player, is not the host, has
    // IsDriving set and no seat yet. On other devices, or once seated, there is nothing to take
    // back.
    if (!OwnedHere() || IsHost() || !IsDriving || vehicleController) return;
    NetworkManager* manager = GetNetworkManager();
    NetworkObject* identity = manager ? manager->FindSpawnedObject(vehicleNetworkObjectId) : nullptr;
    if (DrivableVehicle* vehicle = identity ? VehicleOf(&identity->gameObject()) : nullptr) vehicle->CancelEnter();
    RestoreLook();
    if (PlayerHand* hand = Hand()) hand->ShowDrivingExit(false);
    IsDriving = false;
    // Takes the speed from 20 back to 10, but leaves the 100 of a running ability, as DriveVehicle
    // did.
    if (PlayerMovement* walk = Movement(); walk && walk->MovementSpeed != PlayerAbilities::kSpeedAbility)
        walk->MovementSpeed = PlayerAbilities::kWalkSpeed;
}

// The look returns at once on the pressing device. The host and a single player then leave
// directly; a visitor sends a request and leaves when UpdateExitVehicleClientRpc arrives.
void PlayerHandler::ExitVehicle() {
    RestoreLook();
    if (!Multiplayer(device())) {
        LocalExitVehicle();
    } else if (!IsHost()) {
        requestExitVehicleServerRpc();
    } else {
        LocalExitVehicle();
        updateExitVehicleClientRpc();
    }
}

void PlayerHandler::RequestExitVehicleServerRpc() {
    LocalExitVehicle();
    updateExitVehicleClientRpc();
}

void PlayerHandler::UpdateExitVehicleClientRpc() {
    RestoreLook();
    // The host has left already, before it sent this call.
    if (!IsHost()) LocalExitVehicle();
}

// The actual leaving, run on each device that is told of it. The vehicle hears of it while
// IsDriving is still set, so the flag may be cleared only further down; a second run then does not
// call the vehicle again.
void PlayerHandler::LocalExitVehicle() {
    if (auto* vehicle = dynamic_cast<DrivableVehicle*>(lastvehicle.Get()); vehicle && IsDriving) vehicle->ExitVehicle();
    if (soundhandler && soundhandler->CarIddleAudioSource) soundhandler->CarIddleAudioSource->Stop();
    RestoreLook();
    auto* abilities = GetComponent<PlayerAbilities>();
    if (abilities && abilities->AbilityTimeRemaining > 0) abilities->ShowLazerEyes(true);
    // The button belongs to this device's own player, so another player's copy leaving its vehicle
    // must not hide it.
    if (PlayerHand* hand = Hand(); hand && Instance() == this) hand->ShowDrivingExit(false);
    if (transform().Parent()) {
        // ExitSpot is given relative to the parent, so it has to be set before the player is
        // detached. Detaching then keeps the world position, and the identity rotation removes the
        // vehicle's tilt before the ground is looked for.
        transform().SetLocalPosition(ExitSpot());
        transform().SetParent(nullptr, true);
        transform().SetRotation(Quaternion::Identity());
        StandOnGround();
    }
    // Switched on again only after the player has been placed; SeatIn switched it off.
    if (characterController) characterController->SetEnabled(true);
    vehicleController = nullptr;
    if (IsDriving) {
        IsDriving = false;
        if (PlayerMovement* walk = Movement(); walk && walk->MovementSpeed != PlayerAbilities::kSpeedAbility)
            walk->MovementSpeed = PlayerAbilities::kWalkSpeed;
    }
}

void PlayerHandler::StandOnGround() {
    // The spot beside a vehicle lies below its origin, and our vehicles stand on their origin: a
    // player left there would be inside the ground and fall through to the sea. It stands on the
    // ground at that spot instead.
    constexpr float kAbove = 3.0f;
    Vector3 at = transform().Position();
    RaycastHit ground;
    // The ray starts 3 above the spot and is 4 long, so it ends 1 below it. The player is only
    // ever lifted: for a spot at height 2, ground at 2.6 puts it at 2.65, while ground at 1.5
    // leaves it where it is. Its own controller is ignored, or the ray could hit the player.
    if (Physics::Raycast(device(), at + Vector3{0, kAbove, 0}, Vector3::Down(), ground, kAbove + 1.0f,
                         LayerMask::DefaultRaycastLayers(), QueryTriggerInteraction::Ignore, characterController.Get()) &&
        ground.point.y > at.y)
        transform().SetPosition({at.x, ground.point.y + 0.05f, at.z});
}

// One driving step. With no network, or on the device that owns the vehicle, the vehicle moves
// here. Otherwise the input goes to the host and this copy glides towards the pose the host sends
// back.
void PlayerHandler::DrivingTick() {
    if (!IsDriving || !vehicleController) return;
    if (DrivableVehicle* seated = SeatedVehicle(); seated && seated->MovesItself()) return;
    PlayerMovement* walk = Movement();
    Vector2 stick = walk && walk->joystick ? walk->joystick->joystickvector : Vector2{};
    // moveDirection already contains the speed. rawInput is the bare stick and only decides which
    // engine sound plays.
    Vector3 moveDirection = walk ? walk->WishDirection() * walk->MovementSpeed : Vector3{};
    Vector3 rawInput{stick.x, 0, stick.y};
    NetworkObject* identity = vehicleController->GetComponentInParent<NetworkObject>();
    if (!Multiplayer(device()) || (identity && identity->IsSpawned() && identity->IsOwner())) {
        VehicleMovement(moveDirection, rawInput);
        return;
    }
    sendVehicleMovementInputServerRpc(moveDirection, rawInput);
    // Before the first answer the target pose holds nothing from the host, and gliding to it would
    // pull the vehicle away.
    if (!hasServerUpdate) return;
    // The clamp makes a long frame land on the target instead of passing it. With a
    // reconciliationSpeed of 10, a frame of 0.02 seconds covers a fifth of the remaining way.
    float t = Mathf::Clamp01(device().GetTime().deltaTime * reconciliationSpeed);
    Transform& body = vehicleController->transform();
    body.SetPosition(Vector3::Lerp(body.Position(), targetVehiclePosition, t));
    body.SetRotation(Quaternion::Slerp(body.Rotation(), targetVehicleRotation, t));
}

void PlayerHandler::SendVehicleMovementInputServerRpc(Vector3 computedMove, Vector3 rawInput) {
    // Input can still arrive after the player has left its seat here.
    if (!vehicleController) return;
    VehicleMovement(computedMove, rawInput);
    Transform& body = vehicleController->transform();
    updateVehicleMovementClientRpc(body.Position(), body.Rotation());
}

void PlayerHandler::UpdateVehicleMovementClientRpc(Vector3 serverPos, Quaternion serverRot) {
    // The host moved the body itself just before sending this pose.
    if (IsHost()) return;
    targetVehiclePosition = serverPos;
    targetVehicleRotation = serverRot;
    hasServerUpdate = true;
}

// Fading in starts from silence and takes fadeDuration seconds. Fading out starts from the current
// volume, so from 0.5 it takes half as long. The Ref is tested after every wait because the source
// can be destroyed between frames.
Routine PlayerHandler::Fade(AudioSource* source, bool in, int slot) {
    Ref<AudioSource> held(source);
    if (in) {
        held->volume = 0;
        held->Play();
        while (held && held->volume < 1) {
            held->volume += device().GetTime().deltaTime / fadeDuration;
            co_await NextFrame();
        }
        if (held) held->volume = 1;
    } else {
        while (held && held->volume > 0) {
            held->volume -= device().GetTime().deltaTime / fadeDuration;
            co_await NextFrame();
        }
        if (held) {
            held->volume = 0;
            // Stopping matters as well as silence: VehicleMovement starts a sound again only when
            // its source is no longer playing.
            held->Stop();
        }
    }
    // Clears the handle so that FadeSource does not stop a routine that has already ended.
    fades_[slot] = {};
}

void PlayerHandler::FadeSource(int slot, bool in) {
    AudioSource* source = nullptr;
    if (soundhandler) source = (slot == 0 ? soundhandler->CarIddleAudioSource : soundhandler->CarRevAudioSource).Get();
    if (!source) return;
    // One fade per slot: two at once would pull the same volume in opposite directions.
    if (fades_[slot]) StopRoutine(fades_[slot]);
    fades_[slot] = StartRoutine(Fade(source, in, slot));
}

// One step of the vehicle: choose the engine sound, probe the ground, move along the slope, then
// turn. It runs on whichever device moves the vehicle, for a visitor without ownership on the
// host.
void PlayerHandler::VehicleMovement(Vector3 moveDirection, Vector3 rawInput) {
    if (!vehicleController) return;
    float dt = device().GetTime().deltaTime;
    constexpr int kIdle = 0, kRev = 1;
    auto playing = [&](int slot) {
        // A missing sound counts as playing, so no fade is started for it on every step.
        if (!soundhandler) return true;
        AudioSource* s = (slot == kIdle ? soundhandler->CarIddleAudioSource : soundhandler->CarRevAudioSource).Get();
        return !s || s->IsPlaying();
    };
    bool still = rawInput.SqrMagnitude() < 1e-10f;
    // Play is called when a fade in begins, so the source counts as playing from then on and this
    // change is not started again on each step.
    if (IsDriving && still && !playing(kIdle)) {
        FadeSource(kIdle, true);
        FadeSource(kRev, false);
    } else if (IsDriving && !still && !playing(kRev)) {
        FadeSource(kRev, true);
        FadeSource(kIdle, false);
    } else if (!IsDriving) {
        FadeSource(kRev, false);
        FadeSource(kIdle, false);
    }

    CharacterController& car = *vehicleController;
    Transform& body = car.transform();
    Vector3 at = body.Position();
    // Starting from up leans the average towards upright. Four normals of (0.6, 0.8, 0) add up to
    // (2.4, 4.2, 0), which is about (0.5, 0.87, 0) at length 1, a gentler tilt than the slope
    // itself.
    Vector3 sum = Vector3::Up();
    int hits = 0;
    float distances = 0;
    // The corners of a square with sides of 1 around the origin, along the world's axes; they do
    // not turn with the vehicle.
    const Vector3 probes[] = {at + Vector3{0.5f, 0, 0.5f}, at + Vector3{-0.5f, 0, 0.5f}, at + Vector3{0.5f, 0, -0.5f},
                              at + Vector3{-0.5f, 0, -0.5f}};
    RaycastHit found[4];
    // Past the vehicle's own body: the probes look for the ground under it, all in one pass.
    Physics::RaycastMany(device(), probes, Vector3::Down(), found, raycastDistance + groundedOffset,
                         LayerMask::DefaultRaycastLayers(), QueryTriggerInteraction::UseGlobal, &car);
    for (const RaycastHit& hit : found) {
        if (!hit.collider) continue;
        sum += hit.normal;
        distances += hit.distance;
        ++hits;
    }
    float settle = 0; // how far the vehicle drops to rest groundedOffset above the ground
    if (hits == 0) {
        // The fall speed builds up over the steps at five times gravity. With gravity at -9.81 and
        // a step of 0.02 seconds it grows by 0.981 a step, until a probe finds ground and it is
        // set to 0.
        vehicleVelocity.y += dt * Physics::Gravity(device()).y * 5.0f;
    } else {
        Vector3 target = Normalised(sum);
        // Blending over several steps keeps the vehicle from snapping at an edge between two
        // slopes. A step of 0.02 seconds goes a tenth of the way.
        groundNormal = Normalised(Vector3::Lerp(groundNormal, target, dt * 5.0f));
        if (groundNormal.SqrMagnitude() == 0) groundNormal = Vector3::Up();
        vehicleVelocity.y = 0;
        // The ground under the middle, from the four probes around it (exact on any plane), within
        // the snap's reach; one ray and one move fewer a step.
        float under = distances / float(hits);
        // Probe distances of 0.6, 0.7, 0.8 and 0.9 average 0.75; with a groundedOffset of 0.5 the
        // vehicle drops 0.25. It is never raised here: at or under the offset settle stays 0.
        if (hits == 4 && under <= raycastDistance && under > groundedOffset) settle = under - groundedOffset;
        // With a probe missing, the average no longer describes the ground under the middle, so
        // one ray from the middle measures it.
        if (hits < 4) {
            RaycastHit hit;
            if (Physics::Raycast(device(), at, Vector3::Down(), hit, raycastDistance, LayerMask::DefaultRaycastLayers(),
                                 QueryTriggerInteraction::UseGlobal, &car) &&
                hit.distance > groundedOffset)
                settle = hit.distance - groundedOffset;
        }
    }
    // For a unit normal this takes out the part of the move that points along the normal. A move
    // of (10, 0, 0) on a normal of (0.6, 0.8, 0) becomes (6.4, -4.8, 0), which follows the slope
    // down with length 8.
    Vector3 slopeMove = Vector3::Cross(groundNormal, Vector3::Cross(moveDirection, groundNormal));
    // settle is a distance for this step and not a speed, so it stays outside the multiplication
    // by dt.
    car.Move((slopeMove + vehicleVelocity) * dt + Vector3{0, -settle, 0});
    // A slower move gives no clear heading, and the vehicle keeps its rotation.
    if (slopeMove.Magnitude() > 0.1f) {
        // A positive product means driving downhill: the example above gives 6, and the vehicle
        // turns with world up. The same move uphill gives -6, and it leans with the ground.
        Vector3 up = Vector3::Dot(moveDirection, groundNormal) > 0.1f ? Vector3::Up() : groundNormal;
        body.SetRotation(Quaternion::Slerp(body.Rotation(), Quaternion::LookRotation(slopeMove, up), dt * 5.0f));
    }
}

} // namespace bramble
